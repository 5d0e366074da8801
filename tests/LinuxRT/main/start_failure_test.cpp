// A block that fails its start, seen from outside on a generated model: the
// init pass ends there, no period runs, the blocks initialised before it are
// ended last first (the drive shut down on the simulated CAN bus, the
// recording closed), the failing block's message is printed and the status
// is its own. The failure is placed in the first, a middle and the last
// block by leaving that sender's host variable unset.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "wait_for.hpp"
#include "subprocess.hpp"
#include "temp_working_dir.hpp"

namespace {

namespace fs = std::filesystem;

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

const char* const kEnable = "rx 601 [8] 22 40 60 00 0F 00 00 00\n";
const char* const kShutdown = "rx 601 [8] 22 40 60 00 06 00 00 00\n";
const char* const kZeroTarget = "rx 601 [8] 22 62 20 00 00 00 00 00\n";
const char* const kTarget = "rx 601 [8] 22 62 20 00 D0 07 00 00\n";

// canopen_sim with one EPOS at node 1, reached through a link in `dir`; its
// log of received frames and, once stopped, the drive's final state.
class Simulator {
 public:
  explicit Simulator(const fs::path& dir) : link_((dir / "can").string()), log_((dir / "can.log").string()) {
    pid_ = fork();
    if (pid_ == 0) {
      if (!freopen(log_.c_str(), "w", stdout)) _exit(127);
      execl(CANOPEN_SIM_PATH, CANOPEN_SIM_PATH, "--epos", "1", "--link", link_.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    // Waits for its announcement (the failure bound only).
    orvel_test::becomes_true(
        [&] { return orvel_test::read_file(log_).find("SLCAN on") != std::string::npos; });
  }
  ~Simulator() { stop(); }
  const std::string& link() const { return link_; }
  // Waits until its log holds `text` `times` times (the failure bound
  // only): the frames a program sent may still be on their way when it has
  // ended.
  void wait_for(const std::string& text, std::size_t times) const {
    orvel_test::becomes_true([&] { return count(orvel_test::read_file(log_), text) >= times; });
  }
  // Stops it and returns all it logged.
  std::string stop() {
    if (pid_ > 0) {
      kill(pid_, SIGINT);
      int status = 0;
      waitpid(pid_, &status, 0);
      pid_ = -1;
    }
    return orvel_test::read_file(log_);
  }

 private:
  std::string link_, log_;
  pid_t pid_ = -1;
};

struct FailureCase {
  const char* name;
  const char* unset;    // the sender whose host is missing
  bool drive_started;   // the drive's init ran before the failure
  bool recording;       // the recorder's init ran before it
  bool position;        // the set-point block's init ran before it
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
class StartFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(StartFailure, EndsTheBlocksBeforeItAndExitsWithItsStatus) {
  const FailureCase& c = GetParam();
  orvel_test::TempWorkingDir dir;
  Simulator sim(dir.path());
  std::vector<std::string> env = {"START_CAN=" + sim.link()};
  for (const char* sender : {"START_FIRST", "START_MIDDLE", "START_LAST"})
    if (std::string(sender) != c.unset) env.push_back(std::string(sender) + "=127.0.0.1");
  orvel_test::RunOptions o;
  o.env = env;
  o.working_dir = dir.path().string();
  const auto r = orvel_test::run_program({START_FAILURE_PATH, "-f", "1"}, o);
  // The start-up sends the shutdown controlword once on its way to enabled.
  if (c.drive_started) sim.wait_for(kShutdown, 2);
  const std::string frames = sim.stop();

  EXPECT_EQ(r.exit_status, 1) << r.out << r.err;
  EXPECT_EQ(r.out, "environment variable \"" + std::string(c.unset) + "\" not set\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(count(frames, kTarget), 0u) << "no period ran";
  if (c.drive_started) {
    // Enabled at init, shut down by the end pass: the bus's last frame.
    EXPECT_EQ(count(frames, kEnable), 1u) << frames;
    EXPECT_EQ(count(frames, kShutdown), 2u) << frames;
    const std::string last = std::string(c.position ? kZeroTarget : "") + kShutdown;
    ASSERT_GE(frames.find("canopen_sim: node 1"), last.size()) << frames;
    EXPECT_EQ(frames.substr(frames.find("canopen_sim: node 1") - last.size(), last.size()), last)
        << frames;
  } else {
    EXPECT_EQ(frames.find("rx "), std::string::npos) << "nothing was sent:\n" << frames;
  }
  EXPECT_NE(frames.find("canopen_sim: node 1 operation disabled\n"), std::string::npos) << frames;
  if (c.recording) EXPECT_EQ(orvel_test::read_file(dir.path() / "start_rec.csv"), "time,u1\n");
  else EXPECT_FALSE(fs::exists(dir.path() / "start_rec.csv"));
}
INSTANTIATE_TEST_SUITE_P(Cases, StartFailure,
                         ::testing::Values(FailureCase{"first", "START_FIRST", false, false, false},
                                           FailureCase{"middle", "START_MIDDLE", true, true, false},
                                           FailureCase{"last", "START_LAST", true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// With every host given the same program runs, and its end pass leaves the
// drive shut down too: 5 periods, one target each.
TEST(StartFailure, WithEveryBlockStartedTheRunGoesOnAndEndsTheSameWay) {
  orvel_test::TempWorkingDir dir;
  Simulator sim(dir.path());
  orvel_test::RunOptions o;
  o.env = {"START_CAN=" + sim.link(), "START_FIRST=127.0.0.1", "START_MIDDLE=127.0.0.1",
           "START_LAST=127.0.0.1"};
  o.working_dir = dir.path().string();
  const auto r = orvel_test::run_program({START_FAILURE_PATH, "-f", "0.001"}, o);
  sim.wait_for(kShutdown, 2);
  const std::string frames = sim.stop();
  EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
  EXPECT_EQ(count(frames, kTarget), 5u) << frames;
  EXPECT_NE(frames.find(std::string(kZeroTarget) + kShutdown + "canopen_sim: node 1 operation disabled\n"),
            std::string::npos)
      << frames;
}

}  // namespace
