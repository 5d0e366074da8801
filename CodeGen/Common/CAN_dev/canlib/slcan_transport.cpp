// Serial-line CAN adapters speaking SLCAN, and pseudo-terminals that serve it.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "serial_open.hpp"
#include "device_write.hpp"
#include "slcan.hpp"
#include "transport.hpp"

namespace orvel::can {
namespace {

// How long closing waits for the frames written so far to leave.
constexpr int kDrainLimitMs = 500;

class SlcanTransport final : public Transport {
 public:
  // The descriptor is non-blocking: an adapter that stops reading can hold a
  // write only until a stop is requested (see DeviceWriter).
  SlcanTransport(int fd, std::string path)
      : fd_(fd), path_(std::move(path)), writer_(path_.c_str()) {}
  ~SlcanTransport() override {
    const auto close_cmd = slcan::close_command;
    if (!writer_.stalled()) writer_.write_all("canClose", fd_, close_cmd.data(), close_cmd.size());
    drain();
    ::close(fd_);
  }

  bool send(const CanFrame& f) override {
    char line[slcan::kMaxLineLength];
    const std::size_t n = slcan::encode(f, line);
    std::lock_guard lock(write_mu_);
    return writer_.write_all("sendMsg", fd_, line, n) == DeviceWriter::Result::kDone;
  }

  int receive(ReaderThread& reader, const Sink& sink) override {
    slcan::Decoder decoder;
    char buf[256];
    for (;;) {
      const ReaderThread::Wait w = reader.wait_readable(fd_);
      if (w == ReaderThread::Wait::kStop) return 0;
      if (w == ReaderThread::Wait::kGone) return EIO;
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (read_says_gone(n, errno)) return n < 0 ? errno : 0;
      if (n > 0) decoder.feed(buf, static_cast<std::size_t>(n), sink);
    }
  }

  // tcdrain could wait for ever on an adapter that stopped reading: the
  // output queue is watched for a bounded time instead.
  void drain() override {
    if (writer_.stalled()) return;
    for (int waited = 0; waited < kDrainLimitMs; waited += 5) {
      int queued = 0;
      if (::ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued == 0) return;
      ::usleep(5000);
    }
  }

 private:
  int fd_;
  std::string path_;
  std::mutex write_mu_;
  DeviceWriter writer_;
};

}  // namespace

std::unique_ptr<Transport> open_slcan(const DeviceChoice& c, std::string& error) {
  // Raw bytes both ways: no echo, no line editing, no CR/LF translation.
  SerialOpenStep failed = SerialOpenStep::kOpen;
  const int fd = open_serial_line(
      c.name,
      [](termios& tio) {
        cfmakeraw(&tio);
        tio.c_cflag |= CLOCAL | CREAD;
        tio.c_cc[VMIN] = 1;
        tio.c_cc[VTIME] = 0;
      },
      error, &failed);
  if (fd < 0) {
    // The bus's message names the device already: the reason alone, as ever.
    const std::string reason = std::strerror(errno);
    error = failed == SerialOpenStep::kOpen             ? reason
            : failed == SerialOpenStep::kNotASerialLine ? "not a serial line: " + reason
                                                        : "cannot set raw mode: " + reason;
    return nullptr;
  }
  // Whatever the adapter sent before we came is no answer to us.
  tcflush(fd, TCIFLUSH);
  const std::string cmds = slcan::open_commands(c.bitrate);
  DeviceWriter opening(c.name.c_str());
  if (opening.write_all("canOpenTH", fd, cmds.data(), cmds.size()) != DeviceWriter::Result::kDone) {
    error = std::string("cannot write to the adapter: ") + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<SlcanTransport>(fd, c.name);
}

}  // namespace orvel::can
