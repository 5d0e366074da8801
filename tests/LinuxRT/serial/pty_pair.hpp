// A pseudo-terminal standing in for a serial device: the block opens the
// slave path; the test plays the device on the master side and keeps a
// slave descriptor of its own to read the line settings back.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvel_test {

class PtyPair {
 public:
  PtyPair() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
      throw std::runtime_error("no pseudo-terminal");
    path_ = ptsname(master_);
    slave_ = open(path_.c_str(), O_RDWR | O_NOCTTY);
    if (slave_ < 0) throw std::runtime_error("cannot open " + path_);
  }
  ~PtyPair() {
    close(slave_);
    if (master_ >= 0) close(master_);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  const std::string& path() const { return path_; }

  // The device goes away, as a USB adapter that is unplugged: every slave
  // descriptor sees a hang-up, reads fail with EIO.
  void close_master() {
    close(master_);
    master_ = -1;
  }

  // Bytes sent by the device, in one write.
  void send(const std::vector<unsigned char>& bytes) const {
    if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      throw std::runtime_error("short write to the pseudo-terminal");
  }

  // What the block wrote, up to n bytes, waiting at most `timeout` for them.
  std::vector<unsigned char> receive(
      std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const {
    std::vector<unsigned char> got;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (got.size() < n) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      unsigned char buf[256];
      const ssize_t r = read(master_, buf, std::min(sizeof buf, n - got.size()));
      if (r > 0) got.insert(got.end(), buf, buf + r);
    }
    return got;
  }

  // Nothing more is waiting from the block after a short grace period.
  bool nothing_more_sent() const {
    pollfd p{master_, POLLIN, 0};
    return poll(&p, 1, 100) == 0;
  }

  termios settings() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }
  void apply(const termios& t) const { tcsetattr(slave_, TCSANOW, &t); }

  // Bytes received on the line that nobody has read yet.
  int unread_input() const {
    int n = -1;
    ioctl(slave_, FIONREAD, &n);
    return n;
  }
  // Waits until n bytes sent by the device lie unread on the line (they pass
  // the terminal layer asynchronously); false if that never happens.
  bool input_waiting(int n, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (unread_input() != n) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      usleep(1000);
    }
    return true;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

}  // namespace orvel_test
