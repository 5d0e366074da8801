// A model program with Arduino blocks run against the emulator program, as
// a user without a board runs one: the emulator's commands set an input,
// its printout shows what the model drove.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "subprocess.hpp"

namespace {

// The emulator program with its standard input and output on pipes.
class EmulatorProgram {
 public:
  explicit EmulatorProgram(const std::string& link) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
      execl(AR2INO_EMULATOR_PATH, AR2INO_EMULATOR_PATH, "--link", link.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~EmulatorProgram() {
    close(to_);
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGTERM);
      // One that does not stop in time is not left behind.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (waitpid(pid_, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
          kill(pid_, SIGKILL);
          waitpid(pid_, nullptr, 0);
          break;
        }
        usleep(10000);
      }
    }
    close(from_);
  }

  void command(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(to_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  // Everything printed so far, once it holds `text` (or the time is up).
  const std::string& printed_once_it_holds(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (printed_.find(text) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      pollfd p{from_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[4096];
      const ssize_t n = read(from_, buf, sizeof buf);
      if (n <= 0) break;
      printed_.append(buf, static_cast<std::size_t>(n));
    }
    return printed_;
  }

  // Exit status, or -1 when it has not ended within ten seconds.
  int wait_for_exit() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= deadline) return -1;
      usleep(10000);
    }
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  bool exited_ = false;
  std::string printed_;
};

TEST(EmulatorProgram, RunsAModelWithArduinoBlocksWithoutABoard) {
  unlink(AR2INO_LINK);
  EmulatorProgram emulator(AR2INO_LINK);
  ASSERT_NE(emulator.printed_once_it_holds("as " AR2INO_LINK "\n")
                .find("ar2ino emulator serving /dev/pts/"),
            std::string::npos);
  emulator.command("analog 14 1023");

  orvel_test::RunOptions o;
  o.signal_after_output = SIGINT;  // the run is endless until the input has come through
  o.signal_when_out_contains = "reached";
  const auto model = orvel_test::run_program({AR2INO_LOOP_MODEL_PATH}, o);
  EXPECT_EQ(model.exit_status, 0) << model.err;
  EXPECT_EQ(model.out, "reached\n");

  const std::string printed = emulator.printed_once_it_holds("pin 9 pwm 0\n");
  const auto mode_in = printed.find("pin 14 mode input\n");
  const auto mode_out = printed.find("pin 9 mode output\n");
  const auto full = printed.find("pin 9 pwm 4095\n");
  const auto off = printed.find("pin 9 pwm 0\n");
  ASSERT_NE(off, std::string::npos) << printed;
  EXPECT_LT(mode_in, mode_out) << printed;
  EXPECT_LT(mode_out, full) << printed;
  EXPECT_LT(full, off) << printed;

  emulator.command("digital 200 1");  // no such pin
  emulator.command("show");
  const std::string shown =
      emulator.printed_once_it_holds("pin 14: mode 0, pwm -1, analog -1, digital -1\n");
  EXPECT_NE(shown.find("? digital 200 1"), std::string::npos) << shown;
  EXPECT_NE(shown.find("pin 9: mode 1, pwm 0, analog -1, digital -1\n"), std::string::npos)
      << shown;
  EXPECT_NE(shown.find("pin 14: mode 0, pwm -1, analog -1, digital -1\n"), std::string::npos)
      << shown;

  emulator.command("quit");
  EXPECT_EQ(emulator.wait_for_exit(), 0);
  EXPECT_NE(access(AR2INO_LINK, F_OK), 0) << "the link is removed at the end";
}

}  // namespace
