// The one way a block opens a serial line (a USB adapter, a pty in tests):
// read-write, non-blocking (so that no read or write can hold up a stop),
// never the controlling terminal, closed across exec; then the family's
// settings applied to those the device has. Every call is checked.
#pragma once

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace orvel {

// Which call failed, for a family whose messages say it its own way.
enum class SerialOpenStep { kOpen, kNotASerialLine, kSettings };

// The descriptor, or -1 with the descriptor closed, errno kept, `error`
// saying what failed ("cannot open PATH: REASON", "PATH is not a serial
// line: REASON", "cannot apply the line settings to PATH: REASON") and
// `failed`, when given, which step it was.
template <class Configure>
int open_serial_line(const std::string& path, Configure&& configure, std::string& error,
                     SerialOpenStep* failed = nullptr) {
  const auto fail = [&](int fd, SerialOpenStep step, const std::string& what) {
    const int err = errno;
    error = what + ": " + std::strerror(err);
    if (failed != nullptr) *failed = step;
    if (fd >= 0) ::close(fd);
    errno = err;
    return -1;
  };
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(fd, SerialOpenStep::kOpen, "cannot open " + path);
  termios settings{};
  if (tcgetattr(fd, &settings) != 0)
    return fail(fd, SerialOpenStep::kNotASerialLine, path + " is not a serial line");
  configure(settings);
  if (tcsetattr(fd, TCSANOW, &settings) != 0)
    return fail(fd, SerialOpenStep::kSettings, "cannot apply the line settings to " + path);
  return fd;
}

}  // namespace orvel
