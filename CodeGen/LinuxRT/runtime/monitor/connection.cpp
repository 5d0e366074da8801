/*
 * Carries WebSocket frames over a socket descriptor it is given. One thread runs the read loop,
 * which feeds received bytes to a frame reader and answers control frames, while other threads may
 * send at the same time. Both sending methods take the mutex and then hand over to the same write
 * routine, so frames never interleave. Three flags under that mutex only ever go from false to
 * true, and each of them ends further sending. A separate lookup finds a connection's descriptor
 * by its addresses.
 */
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

// The caller must hold mutex_. Head and payload go out as one gathered write, without copying the
// payload behind the head.
bool Connection::write_locked(const void* head, std::size_t head_size, std::string_view payload) {
  if (closed_ || broken_) return false;
  iovec parts[2] = {{const_cast<void*>(head), head_size},
                    {const_cast<char*>(payload.data()), payload.size()}};
  int count = payload.empty() ? 1 : 2;
  iovec* at = parts;
  // One deadline covers the whole frame, so a page that takes a few bytes at a time cannot extend
  // it.
  const auto deadline = std::chrono::steady_clock::now() + kWriteTimeout;
  while (count > 0) {
    msghdr m{};
    m.msg_iov = at;
    m.msg_iovlen = static_cast<std::size_t>(count);
    // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE that could end
    // the process. MSG_DONTWAIT leaves the waiting to the poll below, which has a time limit.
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
    // Skips what was sent. With a 4-byte head and 200 bytes of payload, a return of 104 uses up
    // the head, then moves the payload's start by 100 and leaves 100 to send.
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

bool Connection::send(ws::Opcode opcode, std::string_view payload) {
  unsigned char head[10];
  const std::size_t n = ws::frame_head(opcode, payload.size(), head);
  std::lock_guard<std::mutex> lock(mutex_);
  if (close_sent_) return false;
  return write_locked(head, n, payload);
}

bool Connection::send_close(std::uint16_t code, std::string_view reason) {
  const std::string f = ws::close_frame(code, reason);
  std::lock_guard<std::mutex> lock(mutex_);
  if (close_sent_) return false;
  // Set before the write, so a close frame that fails is not tried again and no data frame can
  // follow it.
  close_sent_ = true;
  return write_locked(f.data(), f.size(), "");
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
    // Looked at before the page's data, so a page that keeps sending cannot delay the end.
    if (p[1].revents != 0) {
      send_close(ws::kGoingAway, "the run has ended");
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
        // A close event with code 0 is answered with the normal code.
        case ws::Event::Kind::kClose: send_close(e.code != 0 ? e.code : static_cast<std::uint16_t>(ws::kNormal)); break;
        case ws::Event::Kind::kFail: send_close(e.code, e.why); break;
      }
    }
  }
  // Waits for a write in progress; later ones see closed_ and leave the descriptor alone.
  std::lock_guard<std::mutex> lock(mutex_);
  closed_ = true;
  ::shutdown(fd_, SHUT_RDWR);
}

int find_socket(const char* remote_address, int remote_port, int local_port) {
  in_addr remote{};
  if (remote_address == nullptr || inet_pton(AF_INET, remote_address, &remote) != 1) return -1;
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  int found = -1;
  while (dirent* e = ::readdir(dir)) {
    char* end = nullptr;
    const long fd = std::strtol(e->d_name, &end, 10);
    // Skips names that are not whole numbers, such as "." and "..".
    if (end == e->d_name || *end != '\0') continue;
    // Told by the link's text, which leaves the descriptor alone: the
    // model's files are never touched from this thread.
    char path[32], target[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%ld", fd);
    const ssize_t n = ::readlink(path, target, sizeof target - 1);
    if (n <= 0 || std::strncmp(target, "socket:", 7) != 0) continue;
    sockaddr_in peer{}, local{};
    socklen_t peer_len = sizeof peer, local_len = sizeof local;
    if (::getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &peer_len) != 0 ||
        ::getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &local_len) != 0 ||
        peer.sin_family != AF_INET)
      continue;
    // A connection's address pair is unique among open sockets.
    if (peer.sin_addr.s_addr == remote.s_addr && ntohs(peer.sin_port) == remote_port &&
        ntohs(local.sin_port) == local_port) {
      found = static_cast<int>(fd);
      break;
    }
  }
  ::closedir(dir);
  return found;
}

}  // namespace orvel::monitor
