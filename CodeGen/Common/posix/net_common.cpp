/*
 * Turns a block's text and port parameter into a connected stream socket, and moves whole buffers
 * over such sockets. A client start runs host_text, resolve and then connect_to, each needing the
 * result of the one before. Start failures are printed and passed to fail_start, while the
 * transfers only return how far they got.
 */
#include "net_common.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "block_params.hpp"
#include "env_text.hpp"
#include "open_failure.hpp"

namespace orvel::net {

bool host_text(const char* text, std::string& host) { return orvel::env_text(text, host); }

bool resolve(const std::string& host, in_addr& addr) {
  const hostent* he = gethostbyname(host.c_str());
  if (he == nullptr || he->h_addrtype != AF_INET || he->h_addr_list[0] == nullptr) {
    std::printf("gethostbyname failure \"%s\" unresolved\n", host.c_str());
    orvel::fail_start(1);
    return false;
  }
  // The lookup result lives in static storage that a later lookup may overwrite, so the address is
  // copied out; the AF_INET test above ensures it fits.
  std::memcpy(&addr, he->h_addr_list[0], sizeof addr);
  return true;
}

// Out-of-range values wrap instead of failing: 70000 becomes 4464.
in_port_t port_of(int port_param) { return htons(static_cast<uint16_t>(port_param & 0xffff)); }

int connect_to(const std::string& host, in_addr addr, int port_param) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    std::printf("client socket failure %d\n", errno);
    orvel::fail_start(1);
    return -1;
  }
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_addr = addr;
  server.sin_port = port_of(port_param);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof server) < 0) {
    // Saved first, since printf and close may change errno.
    const int err = errno;
    std::printf("client: connect to \"%s\" failure: %d\n", host.c_str(), err);
    close(fd);
    orvel::fail_start(1);
    return -1;
  }
  return fd;
}

bool check_client(python_block* b, const char* type) {
  // Only the count and the array pointer are checked, not the port's value.
  return orvel::params::Checks{b, type, orvel::params::Wording::kSentence}.int_count_at_least(2);
}

Transfer send_all(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = send(fd, p + done, size - done, MSG_NOSIGNAL);
    // Nothing moved, so the same offset is retried.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {done, false, n < 0 ? errno : 0};
    done += static_cast<std::size_t>(n);
  }
  return {done, true, 0};
}

Transfer read_all(int fd, void* data, std::size_t size) {
  auto* p = static_cast<char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = read(fd, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    // With 16 bytes asked, 8 read and then a close, this gives {8, false, 0}. A non-blocking
    // socket would end here with EAGAIN.
    if (n <= 0) return {done, false, n < 0 ? errno : 0};
    done += static_cast<std::size_t>(n);
  }
  return {done, true, 0};
}

}  // namespace orvel::net
