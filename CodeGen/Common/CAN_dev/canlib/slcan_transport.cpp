// Serial-line CAN adapters speaking SLCAN, and pseudo-terminals that serve it.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "fd_reader.hpp"
#include "slcan.hpp"
#include "transport.hpp"

namespace orvel::can {
namespace {

class SlcanTransport final : public Transport {
 public:
  explicit SlcanTransport(int fd) : fd_(fd) {}
  ~SlcanTransport() override {
    const auto close_cmd = slcan::close_command;
    write_all(fd_, close_cmd.data(), close_cmd.size());
    drain();
    ::close(fd_);
  }

  bool send(const CanFrame& f) override {
    char line[slcan::kMaxLineLength];
    const std::size_t n = slcan::encode(f, line);
    std::lock_guard lock(write_mu_);
    return write_all(fd_, line, n);
  }

  void receive(const Sink& sink) override {
    slcan::Decoder decoder;
    char buf[256];
    while (reader_.wait_readable(fd_)) {
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return;  // adapter unplugged or the other end of the pty closed
      decoder.feed(buf, static_cast<std::size_t>(n), sink);
    }
  }

  void stop() override { reader_.wake(); }
  void drain() override { tcdrain(fd_); }

  bool ready() const { return reader_.ok(); }

 private:
  int fd_;
  std::mutex write_mu_;
  WakeableReader reader_;
};

}  // namespace

std::unique_ptr<Transport> open_slcan(const DeviceChoice& c, std::string& error) {
  const int fd = ::open(c.name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) {
    error = std::string("not a serial line: ") + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  // Raw bytes both ways: no echo, no line editing, no CR/LF translation.
  cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &tio) != 0) {
    error = std::string("cannot set raw mode: ") + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  // Whatever the adapter sent before we came is no answer to us.
  tcflush(fd, TCIFLUSH);
  const std::string cmds = slcan::open_commands(c.bitrate);
  if (!write_all(fd, cmds.data(), cmds.size())) {
    error = std::string("cannot write to the adapter: ") + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  auto t = std::make_unique<SlcanTransport>(fd);
  if (!t->ready()) {
    error = "no event descriptor for the reception thread";
    return nullptr;
  }
  return t;
}

}  // namespace orvel::can
