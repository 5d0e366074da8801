// TCP client in lock step with its server: every output step sends one frame
// of the inputs and waits for one reply frame for the outputs.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "block_params.hpp"
#include "blocks.h"
#include "block_io.hpp"
#include "net_common.hpp"
#include "pyblock.h"

namespace {

using orvel::in;
using orvel::out;

// A server that neither reads nor answers must not hold a stop request:
// the step waits in slices of this length and looks for one between them.
constexpr int kWaitSliceMs = 10;

// Frame buffers sized once at init, so that no step allocates.
struct TxRxState {
  std::vector<double> request, reply;
  bool connection_lost = false;
  std::string peer;  // "host:port", for the messages
};

enum class Moved { kAll, kLost, kStopped };

// Waits until the socket is ready for `events` or a stop is requested.
bool ready_or_stopped(int fd, short events) {
  for (;;) {
    if (orvel_stop_requested()) return false;
    pollfd p{fd, events, 0};
    const int r = poll(&p, 1, kWaitSliceMs);
    if (r > 0) return true;
    if (r < 0 && errno != EINTR) return true;  // the transfer reports the failure
  }
}

// The whole buffer, in as many transfers as it takes; never waits past a
// stop request.
Moved send_frame(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = send(fd, p + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      if (!ready_or_stopped(fd, POLLOUT)) return Moved::kStopped;
      continue;
    }
    return Moved::kLost;  // shows in the reply, as a failed send always did
  }
  return Moved::kAll;
}

Moved read_frame(int fd, void* data, std::size_t size) {
  auto* p = static_cast<char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = recv(fd, p + done, size - done, MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      if (!ready_or_stopped(fd, POLLIN)) return Moved::kStopped;
      continue;
    }
    return Moved::kLost;  // closed by the peer, or a failed read
  }
  return Moved::kAll;
}

void stopped_waiting(TxRxState* s, const char* what) {
  s->connection_lost = true;  // a frame was cut: its boundaries are gone
  std::fprintf(stderr, "TCPsocketTxRx %s: %s when the run was stopped, outputs hold\n",
               s->peer.c_str(), what);
}

TxRxState* state(python_block* b) { return static_cast<TxRxState*>(b->ptrPar); }
int socket_of(python_block* b) { return b->intPar[1]; }

constexpr const char* kType = "TCPsocketTxRx";

ORVEL_INIT_ROUTINE bool check(python_block* b) { return orvel::net::check_client(b, kType); }

ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
  std::string host;
  in_addr addr{};
  if (!orvel::net::peer_of(b->str, host, addr)) return;
  const int fd = orvel::net::connect_to(host, addr, b->intPar[0]);
  if (fd < 0) return;
  b->intPar[1] = fd;
  auto* s = new TxRxState;
  s->peer = host + ":" + std::to_string(b->intPar[0] & 0xffff);
  s->request.resize(static_cast<std::size_t>(b->nin));
  s->reply.resize(static_cast<std::size_t>(b->nout));
  b->ptrPar = s;
}

void inout(python_block* b) {
  TxRxState* s = state(b);
  // Once the stream has ended, or broke in the middle of a frame, the frame
  // boundaries are gone: the outputs hold instead of blocking on a dead peer.
  if (s->connection_lost) return;
  for (int i = 0; i < b->nin; ++i) s->request[static_cast<std::size_t>(i)] = in(b, i);
  // The send result is not examined: a failed send shows in the reply.
  // An empty frame is still sent, as a zero-length send.
  if (s->request.empty()) {
    send(socket_of(b), nullptr, 0, MSG_NOSIGNAL | MSG_DONTWAIT);
  } else if (send_frame(socket_of(b), s->request.data(), s->request.size() * sizeof(double)) ==
             Moved::kStopped) {
    return stopped_waiting(s, "the server was not reading");
  }
  if (b->nout <= 0) return;
  const Moved got = read_frame(socket_of(b), s->reply.data(), s->reply.size() * sizeof(double));
  if (got == Moved::kStopped) return stopped_waiting(s, "no reply from the server");
  if (got == Moved::kLost) {
    s->connection_lost = true;
    std::fprintf(stderr, "TCPsocketTxRx: connection lost before a whole reply frame, outputs hold\n");
    return;
  }
  for (int i = 0; i < b->nout; ++i) out(b, i) = s->reply[static_cast<std::size_t>(i)];
}

void end(python_block* b) {
  if (b->ptrPar == nullptr) return;
  close(socket_of(b));
  delete state(b);
  b->ptrPar = nullptr;
}

}  // namespace

extern "C" void TCPsocketTxRx(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
