// Writes to a device line that can never keep a run from stopping. The
// descriptor is non-blocking; while the device does not take the bytes
// (a board or adapter that stopped reading) the write waits for room in
// short slices, looking for a stop request between them. Once a stop has
// been requested it waits at most kStopGraceMs more, then gives up and says
// so, so that Ctrl-C ends the run in order even with a stalled device.
//
// Header only: the CAN access library, built apart from the block library,
// uses it too.
#pragma once

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>

#include "pyblock.h"

namespace orvel {

class DeviceWriter {
 public:
  // Wait slice while no stop is requested: how soon a stop is noticed.
  static constexpr int kSliceMs = 20;
  // Longest wait for room once a stop has been requested.
  static constexpr int kStopGraceMs = 100;

  enum class Result { kDone, kStalled, kFailed };

  // `path` names the device in the message; it must outlive the writer.
  explicit DeviceWriter(const char* path) : path_(path) {}

  // Writes all n bytes for `block` (named in the message). kStalled: a
  // stop was requested while the device took nothing (reported once; later
  // writes after that try once without waiting, so the end pass of every
  // block on the line goes quickly). kFailed: the device refused the bytes
  // (an error other than a full line, EIO once the device has gone).
  Result write_all(const char* block, int fd, const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    long grace_end_ms = -1;
    while (n > 0) {
      const ssize_t k = ::write(fd, p, n);
      if (k > 0) {
        p += k;
        n -= static_cast<std::size_t>(k);
        continue;
      }
      if (k < 0 && errno == EINTR) continue;
      if (k < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return Result::kFailed;
      if (orvel_stop_requested() != 0) {
        if (stalled_) return Result::kStalled;
        const long now = now_ms();
        if (grace_end_ms < 0) grace_end_ms = now + kStopGraceMs;
        if (now >= grace_end_ms) {
          stalled_ = true;
          std::fprintf(stderr, "%s: device %s stopped taking output; the stop goes on without it\n",
                       block, path_);
          return Result::kStalled;
        }
      }
      pollfd w{fd, POLLOUT, 0};
      if (::poll(&w, 1, kSliceMs) < 0 && errno != EINTR) return Result::kFailed;
      if (w.revents & (POLLERR | POLLNVAL)) return Result::kFailed;
    }
    return Result::kDone;
  }

  bool stalled() const { return stalled_; }

 private:
  static long now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
  }

  const char* path_;
  bool stalled_ = false;
};

}  // namespace orvel
