// Loopback servers for the socket benchmarks: a sink that reads and drops
// everything, an echo peer for lock-step frames, and one that never reads.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace orvel_bench {

class LoopbackServer {
 public:
  enum class Mode { Sink, Echo, Stalled };
  // Echo answers each request of request_values with reply_values.
  LoopbackServer(Mode mode, std::size_t request_values = 0, std::size_t reply_values = 0)
      : mode_(mode), request_(request_values), reply_(reply_values) {
    listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listen_fd_, 4);
    socklen_t len = sizeof a;
    getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackServer() {
    stop_ = true;
    thread_.join();
    close(listen_fd_);
  }
  int port() const { return port_; }
  std::size_t bytes_received() const { return received_.load(); }

 private:
  void serve() {
    const int fd = accept(listen_fd_, nullptr, nullptr);
    std::vector<char> buf(1 << 16);
    std::vector<double> reply(reply_, 1.0);
    std::size_t pending = 0;
    while (!stop_) {
      if (mode_ == Mode::Stalled) {
        // Reads nothing until the client has gone.
        char probe;
        if (recv(fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT) == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      const ssize_t n = read(fd, buf.data(), buf.size());
      if (n <= 0) break;
      received_ += static_cast<std::size_t>(n);
      if (mode_ == Mode::Echo) {
        pending += static_cast<std::size_t>(n);
        for (; pending >= request_ * sizeof(double); pending -= request_ * sizeof(double))
          send(fd, reply.data(), reply.size() * sizeof(double), MSG_NOSIGNAL);
      }
    }
    close(fd);
  }

  Mode mode_;
  std::size_t request_, reply_;
  int listen_fd_ = -1, port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> received_{0};
  std::thread thread_;
};

// A plain blocking client socket to the server, for side-by-side figures.
inline int connect_plain(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  return fd;
}

}  // namespace orvel_bench
