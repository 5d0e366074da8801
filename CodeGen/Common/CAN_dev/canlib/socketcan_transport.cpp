// Linux SocketCAN: one raw CAN socket bound to the named interface.
#include <linux/can/raw.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include <poll.h>

#include "reader_thread.hpp"
#include "socketcan_frame.hpp"
#include "transport.hpp"

namespace orvel::can {
namespace {

class SocketCanTransport final : public Transport {
 public:
  explicit SocketCanTransport(int fd) : fd_(fd) {}
  ~SocketCanTransport() override { ::close(fd_); }

  bool send(const CanFrame& f) override {
    const can_frame k = to_kernel(f);
    std::lock_guard lock(write_mu_);
    for (int tries = 0; tries < 100; ++tries) {
      const ssize_t n = ::write(fd_, &k, sizeof k);
      if (n == static_cast<ssize_t>(sizeof k)) return true;
      if (n < 0 && errno == EINTR) continue;
      // A full transmit queue empties at bus speed: wait for room.
      if (n < 0 && (errno == ENOBUFS || errno == EAGAIN)) {
        pollfd w{fd_, POLLOUT, 0};
        ::poll(&w, 1, 10);
        continue;
      }
      return false;
    }
    return false;
  }

  int receive(ReaderThread& reader, const Sink& sink) override {
    can_frame k{};
    for (;;) {
      const ReaderThread::Wait w = reader.wait_readable(fd_);
      if (w == ReaderThread::Wait::kStop) return 0;
      // kGone too: the read below gives the reason (ENETDOWN, ENODEV).
      const ssize_t n = ::recv(fd_, &k, sizeof k, MSG_DONTWAIT);
      if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      if (n < 0) return errno;
      if (n != static_cast<ssize_t>(sizeof k)) return EIO;
      if (auto f = from_kernel(k)) sink(*f);
    }
  }
  // The kernel sends what was queued even after the socket is closed.
  void drain() override {}

 private:
  int fd_;
  std::mutex write_mu_;
};

}  // namespace

std::unique_ptr<Transport> open_socketcan(const DeviceChoice& c, std::string& error) {
  const int fd = ::socket(PF_CAN, SOCK_RAW | SOCK_CLOEXEC, CAN_RAW);
  if (fd < 0) {
    error = std::string("no CAN socket: ") + std::strerror(errno);
    return nullptr;
  }
  ifreq ifr{};
  std::strncpy(ifr.ifr_name, c.name.c_str(), IFNAMSIZ - 1);
  if (::ioctl(fd, SIOCGIFINDEX, &ifr) < 0) {
    error = std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  sockaddr_can addr{};
  addr.can_family = AF_CAN;
  addr.can_ifindex = ifr.ifr_ifindex;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0) {
    error = std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<SocketCanTransport>(fd);
}

}  // namespace orvel::can
