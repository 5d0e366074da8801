// The Comedi tests are only worth something if the simulator, not the real
// comedilib, answers the blocks' calls.
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>

#include "comedi_test_support.hpp"

namespace {

using comedi_test::ComediTest;

// dl_iterate_phdr calls this once for each loaded object; returning 0 keeps the walk going, while
// any other value would stop it. The flag is set but never cleared here, so the caller has to
// start it at false. The substring match also catches names with a path in front or a version
// behind.
int note_comedilib(struct dl_phdr_info* info, size_t, void* found) {
  if (std::strstr(info->dlpi_name, "libcomedi") != nullptr) *static_cast<bool*>(found) = true;
  return 0;
}

using SimulatorTest = ComediTest;

TEST_F(SimulatorTest, RealComedilibIsNotEvenLoaded) {
  bool loaded = false;
  dl_iterate_phdr(note_comedilib, &loaded);
  EXPECT_FALSE(loaded) << "a comedilib function was taken from the real library";
}

// Checks where each call was really bound: dladdr maps a function's address to the object file
// that holds it, and that file must be the one holding the tests' own code.
TEST_F(SimulatorTest, EveryFunctionTheBlocksCallLivesInTheTestProgram) {
  const struct {
    const char* name;
    void* address;
  } functions[] = {
      {"comedi_open", reinterpret_cast<void*>(&comedi_open)},
      {"comedi_close", reinterpret_cast<void*>(&comedi_close)},
      {"comedi_get_board_name", reinterpret_cast<void*>(&comedi_get_board_name)},
      {"comedi_find_subdevice_by_type", reinterpret_cast<void*>(&comedi_find_subdevice_by_type)},
      {"comedi_lock", reinterpret_cast<void*>(&comedi_lock)},
      {"comedi_unlock", reinterpret_cast<void*>(&comedi_unlock)},
      {"comedi_get_n_channels", reinterpret_cast<void*>(&comedi_get_n_channels)},
      {"comedi_get_range", reinterpret_cast<void*>(&comedi_get_range)},
      {"comedi_get_maxdata", reinterpret_cast<void*>(&comedi_get_maxdata)},
      {"comedi_data_read", reinterpret_cast<void*>(&comedi_data_read)},
      {"comedi_data_write", reinterpret_cast<void*>(&comedi_data_write)},
      {"comedi_dio_config", reinterpret_cast<void*>(&comedi_dio_config)},
      {"comedi_dio_read", reinterpret_cast<void*>(&comedi_dio_read)},
      {"comedi_dio_write", reinterpret_cast<void*>(&comedi_dio_write)},
      {"comedi_reset", reinterpret_cast<void*>(&comedi_reset)},
      {"comedi_set_gate_source", reinterpret_cast<void*>(&comedi_set_gate_source)},
      {"comedi_set_clock_source", reinterpret_cast<void*>(&comedi_set_clock_source)},
      {"comedi_set_counter_mode", reinterpret_cast<void*>(&comedi_set_counter_mode)},
      {"comedi_arm", reinterpret_cast<void*>(&comedi_arm)},
      {"comedi_do_insn", reinterpret_cast<void*>(&comedi_do_insn)},
      {"comedi_perror", reinterpret_cast<void*>(&comedi_perror)},
  };
  // full_board is compiled into the test program, so the file name found for it is the reference
  // for the comparisons below.
  Dl_info self{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&comedi_test::full_board), &self), 0);
  for (const auto& f : functions) {
    Dl_info where{};
    // dladdr returns 0 when no loaded object holds the address, and where would then have no file
    // name to compare.
    ASSERT_NE(dladdr(f.address, &where), 0) << f.name;
    EXPECT_STREQ(where.dli_fname, self.dli_fname) << f.name << " comes from elsewhere";
  }
}

TEST_F(SimulatorTest, AnswersFromTheBoardItWasGivenAndRecordsTheCalls) {
  // board_of numbers subdevices in list order, so AO is 0 and AI is 1; the search for AI from
  // subdevice 0 must therefore answer 1.
  comedi_sim::install("/dev/comedi4", comedi_test::board_of({COMEDI_SUBD_AO, COMEDI_SUBD_AI}));
  // Channel state belongs to the path, not to a handle, so a value can be placed before the board
  // is opened.
  comedi_sim::channel("/dev/comedi4", 1, 2).value = 1234;
  comedi_t* dev = comedi_open("/dev/comedi4");
  ASSERT_NE(dev, nullptr);
  EXPECT_EQ(comedi_find_subdevice_by_type(dev, COMEDI_SUBD_AI, 0), 1);
  lsampl_t data = 0;
  EXPECT_EQ(comedi_data_read(dev, 1, 2, 0, 0, &data), 1);
  EXPECT_EQ(data, 1234u);
  EXPECT_EQ(comedi_open("/dev/comedi5"), nullptr);  // no such board
  EXPECT_EQ(comedi_close(dev), 0);
  EXPECT_EQ(comedi_close(dev), -1);  // already closed
  // Failed calls are recorded too: the refused open and the second close both appear. Only the
  // second close also counts as a misuse; opening an unknown path does not.
  EXPECT_EQ(comedi_sim::calls(),
            (std::vector<std::string>{
                "comedi_open(\"/dev/comedi4\")", "comedi_find_subdevice_by_type(h1, 1, 0)",
                "comedi_data_read(h1, 1, 2, 0, 0)", "comedi_open(\"/dev/comedi5\")",
                "comedi_close(h1)", "comedi_close(h1)"}));
  EXPECT_EQ(comedi_sim::misuses(), std::vector<std::string>{"comedi_close on a closed handle"});
}

TEST_F(SimulatorTest, FailsExactlyTheCallItIsToldTo) {
  comedi_sim::install("/dev/comedi0", comedi_test::board_of({COMEDI_SUBD_AI}));
  comedi_t* dev = comedi_open("/dev/comedi0");
  // The count starts at this call and the failure is used up once: with 2, the first query answers
  // 8, the second -1, the third 8 again.
  comedi_sim::fail("comedi_get_n_channels", 2);
  EXPECT_EQ(comedi_get_n_channels(dev, 0), 8);
  EXPECT_EQ(comedi_get_n_channels(dev, 0), -1);
  EXPECT_EQ(comedi_get_n_channels(dev, 0), 8);
  comedi_sim::fail("comedi_get_range");
  EXPECT_EQ(comedi_get_range(dev, 0, 0, 0), nullptr);
  EXPECT_NE(comedi_get_range(dev, 0, 0, 0), nullptr);
}

TEST_F(SimulatorTest, LocksBelongToOneHandleAndCloseReleasesThem) {
  comedi_sim::install("/dev/comedi0", comedi_test::board_of({COMEDI_SUBD_COUNTER}));
  comedi_t* first = comedi_open("/dev/comedi0");
  comedi_t* second = comedi_open("/dev/comedi0");
  EXPECT_EQ(comedi_lock(first, 0), 0);
  EXPECT_EQ(comedi_lock(second, 0), -1);
  EXPECT_EQ(comedi_unlock(second, 0), -1);
  // The owner is recorded as a handle number. The first open after the fixture's reset makes h1,
  // hence 1; the refused lock and unlock through the second handle left it unchanged.
  EXPECT_EQ(comedi_sim::subdevice("/dev/comedi0", 0).lock_owner, 1);
  // Closed without an unlock on purpose: the lock has to go with its handle, or the second handle
  // could never take it.
  comedi_close(first);
  EXPECT_EQ(comedi_sim::subdevice("/dev/comedi0", 0).lock_owner, 0);
  EXPECT_EQ(comedi_lock(second, 0), 0);
}

TEST_F(SimulatorTest, CounterCountsOnlyWhileArmed) {
  comedi_sim::install("/dev/comedi0", comedi_test::board_of({COMEDI_SUBD_COUNTER}));
  comedi_t* dev = comedi_open("/dev/comedi0");
  // For a counter the write sets the register, armed or not. The 5 counts that follow are dropped
  // because it is not armed yet, so 100 stays.
  comedi_data_write(dev, 0, 0, 0, 0, 100);
  comedi_sim::move_counter("/dev/comedi0", 0, 5);
  EXPECT_EQ(comedi_sim::channel("/dev/comedi0", 0, 0).value, 100u);
  comedi_arm(dev, 0, 0);
  // Now armed, the counter goes backward from 100 by 7 to 93.
  comedi_sim::move_counter("/dev/comedi0", 0, -7);
  EXPECT_EQ(comedi_sim::channel("/dev/comedi0", 0, 0).value, 93u);
  // A reset both disarms the counter and clears its register, so counting again needs a new
  // comedi_arm.
  comedi_reset(dev, 0);
  EXPECT_FALSE(comedi_sim::subdevice("/dev/comedi0", 0).armed);
  EXPECT_EQ(comedi_sim::channel("/dev/comedi0", 0, 0).value, 0u);
}

}  // namespace
