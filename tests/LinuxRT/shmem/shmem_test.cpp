// shmemOut and shmemIn over real POSIX shared memory, with the peer block in
// a second process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "blocks.h"
#include "block_under_test.hpp"
#include "child_process.hpp"
#include "protocol_checks.hpp"

namespace {

using orvel_test::BlockUnderTest;
using orvel_test::run_in_child;

constexpr double kUntouched = -7.25;

// Each test gets an object of its own, removed afterwards.
class Shmem : public ::testing::Test {
 protected:
  Shmem() {
    static int counter = 0;
    name_ = "/orvel_shmem_test_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
  }
  ~Shmem() override { shm_unlink(name_.c_str()); }

  BlockUnderTest writer(int n) { return BlockUnderTest(std::vector<double>(n, 0.0), {}, {}, {0}, name_); }
  BlockUnderTest reader(int n) {
    return BlockUnderTest({}, std::vector<double>(n, kUntouched), {}, {0}, name_);
  }
  static void write(BlockUnderTest& w, const std::vector<double>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) w.input(static_cast<int>(i)) = values[i];
    shmemOut(FLAG_OUTPUT, w.record());
  }
  static std::vector<double> read(BlockUnderTest& r) {
    shmemIn(FLAG_OUTPUT, r.record());
    std::vector<double> v;
    for (int j = 0; j < r.record()->nout; ++j) v.push_back(r.output(j));
    return v;
  }
  off_t object_size() {
    struct stat st{};
    const int fd = shm_open(name_.c_str(), O_RDONLY, 0);
    fstat(fd, &st);
    close(fd);
    return st.st_size;
  }

  std::string name_;
};

TEST_F(Shmem, IgnoreFlagsThatNameNoPhase) {
  auto w = writer(1);
  auto r = reader(1);
  orvel_test::expect_flags_ignored(shmemOut, w, {0, 5, -1, FLAG_UPDATE});
  orvel_test::expect_flags_ignored(shmemIn, r, {0, 5, -1, FLAG_UPDATE});
}

TEST_F(Shmem, ReaderBeforeWriterSeesZerosThenTheWritersLastValues) {
  auto r = reader(2);
  shmemIn(FLAG_INIT, r.record());
  EXPECT_EQ(r.output(0), 0.0);  // written by init itself
  EXPECT_EQ(read(r), (std::vector<double>{0, 0}));

  auto started = run_in_child([&] {
    auto w = writer(2);
    shmemOut(FLAG_INIT, w.record());
  });
  ASSERT_EQ(started.exit_status, 0);
  EXPECT_EQ(read(r), (std::vector<double>{0, 0}));  // no output step yet

  auto ran = run_in_child([&] {
    auto w = writer(2);
    shmemOut(FLAG_INIT, w.record());
    write(w, {1.5, -2});
    write(w, {3, 1e-300});
    shmemOut(FLAG_END, w.record());
  });
  ASSERT_EQ(ran.exit_status, 0);
  // The writer's process has ended; its last values stay.
  EXPECT_EQ(read(r), (std::vector<double>{3, 1e-300}));
  EXPECT_EQ(read(r), (std::vector<double>{3, 1e-300}));
  shmemIn(FLAG_END, r.record());
}

// The area is n raw doubles at offsets 8 * i, with nothing before them.
TEST_F(Shmem, AreaHoldsTheValuesAtEightByteOffsets) {
  auto w = writer(3);
  shmemOut(FLAG_INIT, w.record());
  write(w, {0.25, -1, 7});
  EXPECT_EQ(object_size(), 24);
  const int fd = shm_open(name_.c_str(), O_RDONLY, 0);
  void* map = mmap(nullptr, 24, PROT_READ, MAP_SHARED, fd, 0);
  ASSERT_NE(map, MAP_FAILED);
  const auto* slots = static_cast<const double*>(map);
  EXPECT_EQ(slots[0], 0.25);
  EXPECT_EQ(slots[1], -1);
  EXPECT_EQ(slots[2], 7);
  munmap(map, 24);
  close(fd);
  shmemOut(FLAG_END, w.record());
}

// A block started later clears what its peer had written.
TEST_F(Shmem, InitClearsTheArea) {
  auto w = writer(2);
  shmemOut(FLAG_INIT, w.record());
  write(w, {4, 5});
  auto child = run_in_child([&] {
    auto r = reader(2);
    shmemIn(FLAG_INIT, r.record());
    _exit(read(r) == std::vector<double>{0, 0} ? 0 : 3);
  });
  EXPECT_EQ(child.exit_status, 0);
  auto r = reader(2);
  shmemIn(FLAG_INIT, r.record());
  write(w, {6, 7});
  EXPECT_EQ(read(r), (std::vector<double>{6, 7}));
  shmemIn(FLAG_END, r.record());
  shmemOut(FLAG_END, w.record());
}

struct ZeroCase {
  const char* name;
  bool out;
};
class ShmemZero : public Shmem, public ::testing::WithParamInterface<ZeroCase> {};

// A refusal: status 1 and one line naming the block (once a silent exit).
TEST_P(ShmemZero, NoValuesIsRefusedWithStatusOne) {
  auto child = run_in_child([&] {
    auto b = GetParam().out ? writer(0) : reader(0);
    (GetParam().out ? shmemOut : shmemIn)(FLAG_INIT, b.record());
  });
  EXPECT_EQ(child.exit_status, 1);
  EXPECT_EQ(child.out, "");
  EXPECT_EQ(child.err, std::string(GetParam().name) + ": " +
                           (GetParam().out ? "inputs" : "outputs") +
                           ": expects at least 1, has 0 (nothing to exchange)\n");
}
INSTANTIATE_TEST_SUITE_P(Blocks, ShmemZero,
                         ::testing::Values(ZeroCase{"shmemOut", true}, ZeroCase{"shmemIn", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Shmem, NameThatCannotBeOpenedEndsInitWithStatusOne) {
  auto child = run_in_child([&] {
    BlockUnderTest b({1}, {}, {}, {0}, "/no/such/dir");
    shmemOut(FLAG_INIT, b.record());
  });
  EXPECT_EQ(child.exit_status, 1);
  EXPECT_EQ(child.out, "shared memory open failed\n/no/such/dir: Invalid argument\n");
}

// Owner and group may exchange values; other users get no access at all.
struct ModeCase {
  const char* name;
  mode_t umask_bits, expected;
};
class ShmemMode : public Shmem, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ShmemMode, ObjectIsCreatedForOwnerAndGroupOnly) {
  auto child = run_in_child([&] {
    umask(GetParam().umask_bits);
    auto w = writer(1);
    shmemOut(FLAG_INIT, w.record());
  });
  ASSERT_EQ(child.exit_status, 0);
  struct stat st{};
  const int fd = shm_open(name_.c_str(), O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  fstat(fd, &st);
  close(fd);
  EXPECT_EQ(st.st_mode & 0777, GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Umasks, ShmemMode,
                         ::testing::Values(ModeCase{"None", 0, 0660}, ModeCase{"Usual", 022, 0640},
                                           ModeCase{"Private", 077, 0600}),
                         [](const auto& info) { return std::string(info.param.name); });

// A peer with fewer values never shrinks the area under a block with more.
TEST_F(Shmem, PeerWithFewerValuesLeavesTheLargerAreaWhole) {
  auto w = writer(4);
  shmemOut(FLAG_INIT, w.record());
  write(w, {1, 2, 3, 4});
  auto child = run_in_child([&] {
    auto r = reader(2);
    shmemIn(FLAG_INIT, r.record());
    write(w, {5, 6, 7, 8});  // through the parent's descriptor, shared with the child
    _exit(read(r) == std::vector<double>{5, 6} ? 0 : 3);
  });
  EXPECT_EQ(child.exit_status, 0);
  EXPECT_EQ(child.term_signal, 0);
  EXPECT_EQ(object_size(), 32);
  write(w, {9, 10, 11, 12});
  auto r = reader(4);
  shmemIn(FLAG_INIT, r.record());
  write(w, {13, 14, 15, 16});
  EXPECT_EQ(read(r), (std::vector<double>{13, 14, 15, 16}));
  shmemIn(FLAG_END, r.record());
  shmemOut(FLAG_END, w.record());
}

// An object cut short by someone else: the reader gets what is left inside
// it (outputs beyond hold), the writer's next step grows it back, and
// neither ever touches bytes past its end.
TEST_F(Shmem, ObjectCutShortByAPeerIsReadUpToItsEndAndGrownBackByTheWriter) {
  auto child = run_in_child([&] {
    auto w = writer(4);
    auto r = reader(4);
    shmemOut(FLAG_INIT, w.record());
    shmemIn(FLAG_INIT, r.record());
    write(w, {1, 2, 3, 4});
    if (read(r) != std::vector<double>{1, 2, 3, 4}) _exit(3);
    const int fd = shm_open(name_.c_str(), O_RDWR, 0);
    if (ftruncate(fd, 8) != 0) _exit(4);
    if (read(r) != std::vector<double>{1, 2, 3, 4}) _exit(5);  // slot 0 still 1
    if (ftruncate(fd, 0) != 0 || ftruncate(fd, 32) != 0) _exit(6);
    if (read(r) != std::vector<double>{0, 0, 0, 0}) _exit(7);
    if (ftruncate(fd, 8) != 0) _exit(8);
    write(w, {5, 6, 7, 8});
    _exit(read(r) == std::vector<double>{5, 6, 7, 8} ? 0 : 9);
  });
  EXPECT_EQ(child.term_signal, 0);
  EXPECT_EQ(child.exit_status, 0);
}

// Formerly the size was checked with fstat and the mapped slot touched
// afterwards: a peer that shrinks the object in between ended the model with
// SIGBUS within milliseconds.
TEST_F(Shmem, APeerThatKeepsShrinkingTheObjectNeverCrashesEitherBlock) {
  auto w = writer(512);
  auto r = reader(512);
  shmemOut(FLAG_INIT, w.record());
  shmemIn(FLAG_INIT, r.record());
  auto child = run_in_child([&] {
    std::atomic<bool> stop{false};
    std::thread peer([&] {
      const int fd = shm_open(name_.c_str(), O_RDWR, 0);
      while (!stop.load()) {
        (void)!ftruncate(fd, 0);
        (void)!ftruncate(fd, 4096);
      }
      close(fd);
    });
    for (int k = 0; k < 200000; ++k) {
      for (int i = 0; i < 512; ++i) w.input(i) = k;
      shmemOut(FLAG_OUTPUT, w.record());
      shmemIn(FLAG_OUTPUT, r.record());
      // Whatever was read is zero (cut) or a value written in this loop.
      if (r.output(0) != 0.0 && (r.output(0) < 0 || r.output(0) > k)) _exit(3);
    }
    stop.store(true);
    peer.join();
    _exit(0);
  });
  EXPECT_EQ(child.term_signal, 0);
  EXPECT_EQ(child.exit_status, 0);
  shmemOut(FLAG_END, w.record());
  shmemIn(FLAG_END, r.record());
}

// The name follows the "$NAME" rule of every device path; a name that cannot
// be opened is named with the reason.
TEST_F(Shmem, ANameOfTheFormDollarNameIsTakenFromTheEnvironment) {
  setenv("ORVEL_TEST_SHM_NAME", name_.c_str(), 1);
  BlockUnderTest w({2.5}, {}, {}, {0}, "$ORVEL_TEST_SHM_NAME");
  shmemOut(FLAG_INIT, w.record());
  shmemOut(FLAG_OUTPUT, w.record());
  auto r = reader(1);
  shmemIn(FLAG_INIT, r.record());
  shmemOut(FLAG_OUTPUT, w.record());
  EXPECT_EQ(read(r), std::vector<double>{2.5});
  shmemOut(FLAG_END, w.record());
  shmemIn(FLAG_END, r.record());
  unsetenv("ORVEL_TEST_SHM_NAME");
  auto child = run_in_child([&] {
    BlockUnderTest b({1}, {}, {}, {0}, "$ORVEL_TEST_SHM_NAME");
    shmemOut(FLAG_INIT, b.record());
  });
  EXPECT_EQ(child.exit_status, 1);
  EXPECT_EQ(child.out, "environment variable \"ORVEL_TEST_SHM_NAME\" not set\n");
}

}  // namespace
