#include "connection.hpp"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace orvel::monitor {

namespace ws = websocket;

bool Connection::write_locked(const void* head, std::size_t head_size, std::string_view payload,
                              std::chrono::milliseconds timeout) {
  if (closed_ || broken_) return false;
  iovec parts[2] = {{const_cast<void*>(head), head_size},
                    {const_cast<char*>(payload.data()), payload.size()}};
  int count = payload.empty() ? 1 : 2;
  iovec* at = parts;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (count > 0) {
    msghdr m{};
    m.msg_iov = at;
    m.msg_iovlen = static_cast<std::size_t>(count);
    const ssize_t n = ::sendmsg(fd_, &m, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno != EAGAIN && errno != EINTR) break;
    if (n < 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd p{fd_, POLLOUT, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      continue;
    }
    auto done = static_cast<std::size_t>(n);
    while (count > 0 && done >= at->iov_len) {
      done -= at->iov_len;
      ++at;
      --count;
    }
    if (count > 0) {
      at->iov_base = static_cast<char*>(at->iov_base) + done;
      at->iov_len -= done;
    }
  }
  if (count > 0) broken_ = true;
  return !broken_;
}

bool Connection::send(ws::Opcode opcode, std::string_view payload, std::chrono::milliseconds timeout) {
  unsigned char head[10];
  const std::size_t n = ws::frame_head(opcode, payload.size(), head);
  std::lock_guard<std::mutex> lock(mutex_);
  if (close_sent_) return false;
  return write_locked(head, n, payload, timeout);
}

bool Connection::send_close(std::uint16_t code, std::string_view reason,
                            std::chrono::milliseconds timeout) {
  const std::string f = ws::close_frame(code, reason);
  std::lock_guard<std::mutex> lock(mutex_);
  if (close_sent_) return false;
  close_sent_ = true;
  return write_locked(f.data(), f.size(), "", timeout);
}

bool Connection::usable() {
  std::lock_guard<std::mutex> lock(mutex_);
  return !closed_ && !broken_ && !close_sent_;
}

void Connection::serve(int stop_fd, const std::function<void(std::string&&)>& on_text) {
  ws::FrameReader reader;
  std::vector<ws::Event> events;
  char buffer[4096];
  while (!reader.done()) {
    pollfd p[2] = {{fd_, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (p[1].revents != 0) {
      send_close(ws::kGoingAway, "the run has ended", kEndWriteTimeout);
      break;
    }
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) break;  // the page went away
    events.clear();
    reader.feed(std::string_view(buffer, static_cast<std::size_t>(n)), events);
    for (auto& e : events) {
      switch (e.kind) {
        case ws::Event::Kind::kText: on_text(std::move(e.payload)); break;
        case ws::Event::Kind::kPing: send(ws::kPong, e.payload); break;
        case ws::Event::Kind::kPong: break;
        case ws::Event::Kind::kClose: send_close(e.code != 0 ? e.code : static_cast<std::uint16_t>(ws::kNormal)); break;
        case ws::Event::Kind::kFail: send_close(e.code, e.why); break;
      }
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  closed_ = true;
  ::shutdown(fd_, SHUT_RDWR);
}

// By paths only, never by calling on the process's descriptors, which other
// threads open and close meanwhile: the kernel's table of TCP sockets gives
// the connection's inode, /proc/self/fd the descriptor that names it.
int find_socket(const char* remote_address, int remote_port, int local_port) {
  in_addr remote{};
  if (remote_address == nullptr || inet_pton(AF_INET, remote_address, &remote) != 1) return -1;
  std::FILE* tcp = std::fopen("/proc/net/tcp", "re");
  if (tcp == nullptr) return -1;
  unsigned long inode = 0;
  char line[512];
  while (inode == 0 && std::fgets(line, sizeof line, tcp) != nullptr) {
    // "  3: 0100007F:1F90 0100007F:D3A2 01 00000000:00000000 00:00000000 00000000 0 0 123456 ..."
    // Addresses are the raw 32-bit value in the machine's order, ports in
    // host order.
    unsigned local_addr = 0, local = 0, peer_addr = 0, peer = 0;
    unsigned long ino = 0;
    if (std::sscanf(line, " %*u: %8X:%4X %8X:%4X %*X %*s %*s %*s %*u %*u %lu", &local_addr, &local,
                    &peer_addr, &peer, &ino) == 5 &&
        static_cast<int>(local) == local_port && peer_addr == remote.s_addr &&
        static_cast<int>(peer) == remote_port)
      inode = ino;
  }
  std::fclose(tcp);
  if (inode == 0) return -1;
  const std::string wanted = "socket:[" + std::to_string(inode) + "]";
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  int found = -1;
  while (dirent* e = ::readdir(dir)) {
    char target[64];
    const std::string link = std::string("/proc/self/fd/") + e->d_name;
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
    if (n > 0 && wanted.compare(0, std::string::npos, target, static_cast<std::size_t>(n)) == 0) {
      found = std::atoi(e->d_name);
      break;
    }
  }
  ::closedir(dir);
  return found;
}

}  // namespace orvel::monitor
