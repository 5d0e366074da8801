// Pieces shared by the socket blocks: the host text rule of the client
// blocks and whole-buffer transfers on stream sockets.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <string>

namespace orvel::net {

// Host named by a client block's text, by the "$NAME" rule that every device
// path shares (env_text.hpp): the text itself, or the value of the
// environment variable named by the rest. An unset variable ends the process
// with status 1 after the message "environment variable \"NAME\" not set\n"
// on standard output.
std::string host_text_or_exit(const char* text);

// First IPv4 address of `host` (a name or a dotted address). An unresolvable
// host ends the process with status 1 after
// "gethostbyname failure \"HOST\" unresolved\n" on standard output.
in_addr resolve_or_exit(const std::string& host);

// Connected TCP client socket (blocking, no options set), or the process
// ends with status 1 after the fixed socket or connect message.
int connect_or_exit(const std::string& host, in_addr addr, int port_param);

// The port parameter's low 16 bits in network byte order.
in_port_t port_of(int port_param);

// Result of a whole-buffer transfer: `done` bytes moved before it ended;
// complete when done equals the size asked for.
struct Transfer {
  std::size_t done;
  bool complete;
  int error;  // errno of the failed call, 0 when the peer closed
};

// Writes every byte, continuing after short writes. A write on a connection
// the peer has closed fails with EPIPE instead of raising SIGPIPE.
Transfer send_all(int fd, const void* data, std::size_t size);

// Reads exactly `size` bytes, continuing after short reads; stops early when
// the peer closes or a read fails.
Transfer read_all(int fd, void* data, std::size_t size);

}  // namespace orvel::net
