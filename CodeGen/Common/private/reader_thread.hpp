// The one way a block reads in the background: a thread that owns nothing
// but its wake-up descriptor, waits on the device and that descriptor
// together, and is stopped and joined by its owner's destructor. A stop
// request therefore wakes it at once wherever it waits, and no reader ever
// outlives the block that started it (a reader left running would read
// whatever file later gets the same descriptor number).
//
// Header only: the CAN access library, which is built apart from the block
// library, uses it too.
#pragma once

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

namespace orvel {

class ReaderThread {
 public:
  enum class Wait {
    kReadable,  // bytes (or an end-of-file) are there to read
    kStop,      // the owner asked the reader to stop
    kGone,      // the device hung up or failed and holds nothing more to read
  };

  ReaderThread() = default;
  ~ReaderThread() { stop(); }
  ReaderThread(const ReaderThread&) = delete;
  ReaderThread& operator=(const ReaderThread&) = delete;

  // Runs body(*this) on a new thread; the body returns when wait_readable()
  // says kStop or kGone, or when it has nothing more to do. Returns 0, or
  // the error number when no thread could be started.
  template <typename Body>
  int start(Body body) {
    stopping_.store(false, std::memory_order_relaxed);
    // Without a wake-up descriptor (none was left) the reader looks at the
    // stop flag every kFallbackPollMs instead, so stop() can still join it.
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    try {
      thread_ = std::thread([this, body = std::move(body)]() mutable { body(*this); });
    } catch (const std::system_error& e) {
      close_wake();
      return e.code().value();
    }
    return 0;
  }

  bool running() const { return thread_.joinable(); }
  std::thread::native_handle_type native_handle() { return thread_.native_handle(); }
  bool stop_requested() const { return stopping_.load(std::memory_order_acquire); }

  // Waits until `fd` can be read, the owner asks for a stop, or the device
  // has gone. A hang-up with bytes still queued is reported readable, so
  // the last bytes are taken before the reader sees the end.
  Wait wait_readable(int fd) {
    const int wait_ms = wake_ >= 0 ? -1 : kFallbackPollMs;
    for (;;) {
      if (stop_requested()) return Wait::kStop;
      pollfd fds[2] = {{fd, POLLIN, 0}, {wake_, POLLIN, 0}};
      const int ready = ::poll(fds, wake_ >= 0 ? 2 : 1, wait_ms);
      if (ready < 0) {
        if (errno == EINTR) continue;
        return Wait::kGone;
      }
      if (fds[1].revents != 0 || stop_requested()) return Wait::kStop;
      if (fds[0].revents & POLLIN) return Wait::kReadable;
      if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return Wait::kGone;
    }
  }

  // Asks the reader to stop, wakes it and joins it. Idempotent; called by
  // the owner, never by the reader itself.
  void stop() {
    stopping_.store(true, std::memory_order_release);
    if (wake_ >= 0) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
    }
    if (thread_.joinable()) thread_.join();
    close_wake();
  }

  // How long a reader without a wake-up descriptor may take to notice a stop.
  static constexpr int kFallbackPollMs = 100;

 private:
  void close_wake() {
    if (wake_ >= 0) ::close(wake_);
    wake_ = -1;
  }

  std::atomic<bool> stopping_{false};
  int wake_ = -1;
  std::thread thread_;
};

// True when a read result means the device is gone rather than merely idle:
// end of file (a closed pty master, a peer that closed its stream) or an
// error other than an interruption or an empty non-blocking descriptor.
inline bool read_says_gone(ssize_t got, int err) {
  if (got > 0) return false;
  if (got == 0) return true;
  return err != EINTR && err != EAGAIN && err != EWOULDBLOCK;
}

// The one line a reader prints when its device goes away: `err` is the
// errno of the failed read, 0 for a hang-up seen by poll. Printed from the
// reader thread, never from the model loop.
inline void report_device_gone(const char* block, const char* path, int err) {
  std::fprintf(stderr,
               "%s: device %s is gone (%s), reading stopped; outputs keep their last values\n",
               block, path, err != 0 ? std::strerror(err) : "hung up");
}

}  // namespace orvel
