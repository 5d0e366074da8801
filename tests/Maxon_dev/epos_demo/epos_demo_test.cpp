// A whole model program driving the simulated EPOS of canopen_sim through
// the SLCAN backend, as a user without hardware runs it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "subprocess.hpp"

namespace {

// Forks the simulator with its stdout going to a log file, runs the model program against it, and
// then judges the run by the frames in that log. The log is the only channel back from the
// simulator, so the test polls it by reading it whole each time; a file that does not exist yet
// reads as an empty string and the polling goes on.
std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(EposDemoModel, RunsAgainstTheSimulatorAndStopsTheDrive) {
  const std::string link = EPOS_DEMO_CAN_DEVICE, log = link + ".log";
  unlink(link.c_str());
  const pid_t sim = fork();
  if (sim == 0) {
    if (!freopen(log.c_str(), "w", stdout)) _exit(127);
    execl(CANOPEN_SIM_PATH, CANOPEN_SIM_PATH, "--epos", "1", "--link", link.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  for (int k = 0; k < 1000 && read_file(log).find("SLCAN on") == std::string::npos; ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));

  // 0.01 s of model time: 50 periods.
  auto run = orvel_test::run_program({EPOS_DEMO_MODEL_PATH, "-f", "0.01"});
  EXPECT_EQ(run.exit_status, 0) << run.out << run.err;

  // The end pass runs last block first: the set-point block's zero target,
  // then the start-up block's shutdown, the model's last frame on the bus.
  const std::string zero = "rx 601 [8] 22 62 20 00 00 00 00 00\n";
  const std::string stop = zero + "rx 601 [8] 22 40 60 00 06 00 00 00\n";
  for (int k = 0; k < 1000 && read_file(log).find(stop) == std::string::npos; ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  kill(sim, SIGINT);
  int status = 0;
  waitpid(sim, &status, 0);

  const std::string frames = read_file(log);
  EXPECT_NE(frames.find("rx 000 [2] 80 01\n"), std::string::npos) << frames;
  EXPECT_NE(frames.find("rx 601 [8] 22 60 60 00 FF 00 00 00\n"), std::string::npos) << frames;
  EXPECT_EQ(count(frames, "rx 601 [8] 22 62 20 00 D0 07 00 00\n"), 50u) << "one target per period";
  EXPECT_EQ(count(frames, "rx 601 [8] 40 64 60 00 01 00 00 00\n"), 50u) << "one request per period";
  EXPECT_EQ(frames.substr(frames.size() - stop.size()), stop);
  unlink(log.c_str());
}

}  // namespace
