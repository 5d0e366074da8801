// One page's WebSocket connection once civetweb has done the handshake. The
// server reads the page's frames itself: civetweb would first allocate
// whatever size a frame announces (a 1 GB header, 1 GB of memory, locked
// under -R), and does not check what RFC 6455 requires of a client. Writes
// go through one lock per connection, never the server's, and give up on a
// page that has not taken its data within a bound.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "websocket.hpp"

namespace orvel::monitor {

// A page that stops reading holds a writer this long at most; once the run
// has ended, only this long, so that no page holds the program's exit.
constexpr auto kWriteTimeout = std::chrono::milliseconds(2000);
constexpr auto kEndWriteTimeout = std::chrono::milliseconds(20);

class Connection {
 public:
  explicit Connection(int fd) : fd_(fd) {}
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Any thread: one whole frame. False once the connection is closed, or
  // broken by a write that timed out (a partial frame: nothing more can be
  // sent on it, and trying again would hold the writer once more).
  bool send(websocket::Opcode opcode, std::string_view payload,
            std::chrono::milliseconds timeout = kWriteTimeout);
  // The close frame, once; later calls send nothing.
  bool send_close(std::uint16_t code, std::string_view reason = "",
                  std::chrono::milliseconds timeout = kWriteTimeout);
  bool usable();

  // Reads the page's frames until it closes, breaks the protocol (answered
  // with the close code that says how) or `stop_fd` becomes readable
  // (answered with 1001, going away). Each text message goes to on_text.
  // Then no write reaches the socket any more, and its reading side is shut,
  // so that civetweb, which owns the socket, ends the connection at once.
  void serve(int stop_fd, const std::function<void(std::string&&)>& on_text);

 private:
  bool write_locked(const void* head, std::size_t head_size, std::string_view payload,
                    std::chrono::milliseconds timeout);

  std::mutex mutex_;
  const int fd_;
  bool closed_ = false;      // serve() has ended: the socket may be gone
  bool broken_ = false;
  bool close_sent_ = false;
};

// The socket of the connection from remote_address:remote_port to
// local_port, among the process's descriptors; -1 when none. civetweb does
// not hand out a connection's socket.
int find_socket(const char* remote_address, int remote_port, int local_port);

}  // namespace orvel::monitor
