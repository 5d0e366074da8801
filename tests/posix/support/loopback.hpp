// Peers on the loopback interface for the socket block tests: a listening
// TCP server the block connects to, UDP endpoints, and waits on conditions.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace orvel_test {

// Owns one file descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(o.release()) {}
  Fd& operator=(Fd&& o) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  int release();
  void reset();
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// TCP server on 127.0.0.1 with a port of its own. Connections complete in
// the backlog, so a block's init can connect before accept() is called.
class Listener {
 public:
  // receive_buffer > 0 sets SO_RCVBUF, inherited by accepted connections.
  explicit Listener(int receive_buffer = 0);
  int port() const { return port_; }
  // The next connection, or an invalid Fd after the timeout.
  Fd accept(double timeout_seconds = 10);

 private:
  Fd fd_;
  int port_ = 0;
};

// A local port that refuses connections for as long as the returned socket
// lives: bound, so that no other process can take it, but never listening.
Fd refusing_tcp_port(int* port);

// UDP socket bound to `address` (port 0 picks one).
Fd bound_udp(const std::string& address, int* port);

// Sends every byte of the values on a stream socket.
void send_values(int fd, const std::vector<double>& values);
// Sends raw bytes (part of a frame) on a stream socket.
void send_bytes(int fd, const void* data, std::size_t size);
// Sends the values as one UDP datagram to 127.0.0.1:port.
void send_datagram(int fd, int port, const void* data, std::size_t size);

// Reads exactly `count` values, or fails the test after the timeout.
std::vector<double> receive_values(int fd, std::size_t count, double timeout_seconds = 10);
// Reads until the peer closes; returns the bytes read.
std::string receive_until_closed(int fd, double timeout_seconds = 20);

// Bytes waiting to be read on a socket.
int bytes_unread(int fd);
// Bytes sent on a stream socket that the peer has not acknowledged yet.
int bytes_unacknowledged(int fd);

// Polls `condition` until it holds or the timeout passes; true when it held.
bool wait_until(const std::function<bool()>& condition, double timeout_seconds = 10);

}  // namespace orvel_test
