// A terminal line that takes no more output, as a device that stopped
// reading or holds its flow control off: every write fails with EAGAIN
// until the line is released. A line that is merely never read is not
// enough for a test that a stop ends the wait: the kernel frees room in its
// buffers now and then, and a write that was waiting goes through.
#pragma once

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace orvel_test {

class StoppedLine {
 public:
  // `path` names the line's device side (a pseudo-terminal's slave).
  explicit StoppedLine(const std::string& path)
      : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {
    stopped_ = fd_ >= 0 && ::tcflow(fd_, TCOOFF) == 0;
  }
  ~StoppedLine() {
    if (stopped_) ::tcflow(fd_, TCOON);
    if (fd_ >= 0) ::close(fd_);
  }
  StoppedLine(const StoppedLine&) = delete;
  StoppedLine& operator=(const StoppedLine&) = delete;

  bool stopped() const { return stopped_; }

 private:
  int fd_;
  bool stopped_ = false;
};

}  // namespace orvel_test
