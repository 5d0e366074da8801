// A file descriptor read on the reception thread with a wake-up channel, so
// that closing the bus never waits for a frame to arrive.
#pragma once

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace orvel::can {

class WakeableReader {
 public:
  WakeableReader() : wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~WakeableReader() {
    if (wake_ >= 0) ::close(wake_);
  }
  WakeableReader(const WakeableReader&) = delete;
  WakeableReader& operator=(const WakeableReader&) = delete;

  bool ok() const { return wake_ >= 0; }
  void wake() {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
  }
  // Waits until `fd` is readable (true) or wake() was called / the device
  // failed (false).
  bool wait_readable(int fd) {
    for (;;) {
      pollfd fds[2] = {{fd, POLLIN, 0}, {wake_, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (fds[1].revents) return false;
      if (fds[0].revents & POLLIN) return true;
      if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
    }
  }

 private:
  int wake_;
};

// Writes all of `n` bytes, retrying after interruptions and short writes.
inline bool write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t k = ::write(fd, p, n);
    if (k < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd w{fd, POLLOUT, 0};
        ::poll(&w, 1, 100);
        continue;
      }
      return false;
    }
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

}  // namespace orvel::can
