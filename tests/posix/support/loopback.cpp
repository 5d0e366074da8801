/*
 * Provides the peers of the socket tests: owned descriptors, sockets bound to ports the kernel
 * picks, and sends and reads that carry on until all bytes have passed. Binding to port 0 and
 * asking for the number afterwards keeps tests that run side by side from choosing the same port.
 * Problems are reported with ADD_FAILURE, which marks the test as failed but does not stop it, so
 * a caller may go on with an invalid Fd or incomplete data.
 */
#include "loopback.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <thread>

namespace orvel_test {
namespace {

sockaddr_in loopback_address(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  return a;
}

int port_of(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

bool readable(int fd, double timeout_seconds) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, static_cast<int>(timeout_seconds * 1000)) > 0;
}

}  // namespace

// The old descriptor is closed before the new one is taken over. Without the self check, a move
// onto itself would close the descriptor it should keep.
Fd& Fd::operator=(Fd&& o) noexcept {
  if (this != &o) {
    reset();
    fd_ = o.release();
  }
  return *this;
}
int Fd::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}
void Fd::reset() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

Listener::Listener(int receive_buffer) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
  const int one = 1;
  setsockopt(fd_.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // Set before listen(), because the buffer size has to be known when a connection is set up.
  if (receive_buffer > 0)
    setsockopt(fd_.get(), SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  const sockaddr_in a = loopback_address(0);
  if (bind(fd_.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
      listen(fd_.get(), 8) != 0)
    ADD_FAILURE() << "cannot listen on loopback: " << std::strerror(errno);
  port_ = port_of(fd_.get());
}

Fd Listener::accept(double timeout_seconds) {
  if (!readable(fd_.get(), timeout_seconds)) {
    ADD_FAILURE() << "no connection on port " << port_;
    return Fd();
  }
  return Fd(::accept(fd_.get(), nullptr, nullptr));
}

Fd refusing_tcp_port(int* port) {
  Fd fd(socket(AF_INET, SOCK_STREAM, 0));
  const sockaddr_in a = loopback_address(0);
  if (bind(fd.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0)
    ADD_FAILURE() << "cannot bind TCP on loopback: " << std::strerror(errno);
  *port = port_of(fd.get());
  return fd;
}

Fd bound_udp(const std::string& address, int* port) {
  Fd fd(socket(AF_INET, SOCK_DGRAM, 0));
  sockaddr_in a = loopback_address(0);
  // Replaces the loopback address set above and leaves family and port as they are.
  inet_aton(address.c_str(), &a.sin_addr);
  if (bind(fd.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0)
    ADD_FAILURE() << "cannot bind UDP on " << address;
  if (port) *port = port_of(fd.get());
  return fd;
}

void send_bytes(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    // With MSG_NOSIGNAL a closed peer gives an error here instead of a SIGPIPE that would end the
    // test process.
    const ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
    if (n <= 0) {
      ADD_FAILURE() << "send failed: " << std::strerror(errno);
      return;
    }
    // A stream socket may take only part of the data, so the rest is sent in the next round.
    p += n;
    size -= static_cast<std::size_t>(n);
  }
}

void send_values(int fd, const std::vector<double>& values) {
  send_bytes(fd, values.data(), values.size() * sizeof(double));
}

void send_datagram(int fd, int port, const void* data, std::size_t size) {
  const sockaddr_in a = loopback_address(port);
  // An empty datagram passes this check too: sendto returns 0, which equals its size.
  if (sendto(fd, data, size, 0, reinterpret_cast<const sockaddr*>(&a), sizeof a) !=
      static_cast<ssize_t>(size))
    ADD_FAILURE() << "sendto failed: " << std::strerror(errno);
}

// The timeout starts anew for each wait, so it limits the gap between two pieces and not the whole
// read. After a failure the vector still has count elements, and those not received are 0.
std::vector<double> receive_values(int fd, std::size_t count, double timeout_seconds) {
  std::vector<double> values(count);
  auto* p = reinterpret_cast<char*>(values.data());
  std::size_t left = count * sizeof(double);
  while (left > 0) {
    if (!readable(fd, timeout_seconds)) {
      ADD_FAILURE() << "timed out with " << left << " bytes missing";
      break;
    }
    const ssize_t n = read(fd, p, left);
    if (n <= 0) {
      ADD_FAILURE() << "stream ended with " << left << " bytes missing";
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return values;
}

std::string receive_until_closed(int fd, double timeout_seconds) {
  std::string bytes;
  for (;;) {
    if (!readable(fd, timeout_seconds)) {
      ADD_FAILURE() << "peer did not close";
      break;
    }
    char buf[65536];
    const ssize_t n = read(fd, buf, sizeof buf);
    // Both an orderly close (0) and an error such as a reset (-1) count as closed.
    if (n <= 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  return bytes;
}

// On a UDP socket this is the size of the next datagram, not the sum of all. It stays -1 if the
// ioctl fails, so a test for 0 does not pass by mistake.
int bytes_unread(int fd) {
  int n = -1;
  ioctl(fd, FIONREAD, &n);
  return n;
}

int bytes_unacknowledged(int fd) {
  int n = -1;
  ioctl(fd, SIOCOUTQ, &n);
  return n;
}

bool wait_until(const std::function<bool()>& condition, double timeout_seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_seconds);
  // The condition is tested before the clock, so it runs at least once even with a timeout of 0.
  // It may run many times and may have effects, such as a block step.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

}  // namespace orvel_test
