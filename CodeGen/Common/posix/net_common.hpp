// Pieces shared by the socket blocks: the host text rule of the client
// blocks and whole-buffer transfers on stream sockets.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <string>

#include "pyblock.h"

namespace orvel::net {

// Host named by a client block's text, by the "$NAME" rule that every device
// path shares (env_text.hpp): the text itself, or the value of the
// environment variable named by the rest. An unset variable fails the
// block's start with status 1 after the message
// "environment variable \"NAME\" not set\n" on standard output: false then.
bool host_text(const char* text, std::string& host);

// First IPv4 address of `host` (a name or a dotted address). An unresolvable
// host fails the block's start with status 1 after
// "gethostbyname failure \"HOST\" unresolved\n" on standard output.
bool resolve(const std::string& host, in_addr& addr);
// The peer a client block names in its text: host_text, then resolve.
inline bool peer_of(const char* text, std::string& host, in_addr& addr) {
  return host_text(text, host) && resolve(host, addr);
}

// Connected TCP client socket (blocking, no options set), or -1 after
// failing the block's start with status 1 and the fixed socket or connect
// message.
int connect_to(const std::string& host, in_addr addr, int port_param);

// The checks of a client block's init, which also answer FLAG_CHECK: the
// port intPar[0] and the socket's slot intPar[1].
bool check_client(python_block* b, const char* type);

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
