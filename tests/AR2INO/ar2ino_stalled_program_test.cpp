// A whole model program whose board stops taking output: the analog
// input's request cannot be written, and only Ctrl-C can end the run.
// It must end it in order, with a message naming the block that was stuck.
// Today the write blocks for ever and the program has to be killed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "stopped_line.hpp"
#include "wait_for.hpp"

namespace {

using namespace std::chrono_literals;

// Bytes the program wrote that the board side has not read.
int unread_on(int master) {
  int n = -1;
  ioctl(master, FIONREAD, &n);
  return n;
}

TEST(StalledBoard, CtrlCEndsTheRunInOrderNamingTheStuckBlock) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);  // never read
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string line = ptsname(master);
  int err_pipe[2];
  ASSERT_EQ(pipe(err_pipe), 0);

  const pid_t pid = fork();
  if (pid == 0) {
    setenv("ORVEL_TEST_AR2INO_LINE", line.c_str(), 1);
    dup2(err_pipe[1], STDERR_FILENO);
    close(err_pipe[0]);
    close(err_pipe[1]);
    close(master);
    execl(AR2INO_STALLED_MODEL_PATH, AR2INO_STALLED_MODEL_PATH, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(err_pipe[1]);

  // Past init (two pin modes, four bytes each) the loop asks for the analog
  // input every period; then the board stops taking output, and the loop
  // (the program's main thread) waits for room.
  const bool running = orvel_test::becomes_true([&] { return unread_on(master) > 400; }, 20s);
  const int written = unread_on(master);
  orvel_test::StoppedLine stopped(line);
  const bool waiting = running && stopped.stopped() &&
                       orvel_test::becomes_true([&] { return orvel_test::waits_in_poll(pid, pid); });

  kill(pid, SIGINT);
  int status = 0;
  bool ended = false;
  for (auto deadline = std::chrono::steady_clock::now() + 10s;
       std::chrono::steady_clock::now() < deadline;) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      break;
    }
    std::this_thread::sleep_for(10ms);
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  std::string err;
  char buf[4096];
  for (ssize_t n; (n = read(err_pipe[0], buf, sizeof buf)) > 0;)
    err.append(buf, static_cast<std::size_t>(n));
  close(err_pipe[0]);
  close(master);

  ASSERT_TRUE(running) << "the program wrote " << written << " bytes";
  ASSERT_TRUE(waiting) << "the loop did not wait for room";
  ASSERT_TRUE(ended) << "Ctrl-C did not end the run";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Said once, for the block that was stuck; the end pass (the PWM output
  // driven to 0 on the same stalled line) adds nothing and does not wait.
  EXPECT_EQ(err,
            "No final time: the run goes on until Ctrl-C (-f <final time> sets one).\n"
            "ar2inoAI: device " + line + " stopped taking output; the stop goes on without it\n");
}

}  // namespace
