// TCP client in lock step with its server: every output step sends one frame
// of the inputs and waits for one reply frame for the outputs.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "blocks.h"
#include "block_io.hpp"
#include "net_common.hpp"
#include "pyblock.h"

namespace {

using orvel::in;
using orvel::out;

// Frame buffers sized once at init, so that no step allocates.
struct TxRxState {
  std::vector<double> request, reply;
  bool connection_lost = false;
};

TxRxState* state(python_block* b) { return static_cast<TxRxState*>(b->ptrPar); }
int socket_of(python_block* b) { return b->intPar[1]; }

void init(python_block* b) {
  const std::string host = orvel::net::host_text_or_exit(b->str);
  const in_addr addr = orvel::net::resolve_or_exit(host);
  b->intPar[1] = orvel::net::connect_or_exit(host, addr, b->intPar[0]);
  auto* s = new TxRxState;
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
  if (s->request.empty()) send(socket_of(b), nullptr, 0, MSG_NOSIGNAL);
  else orvel::net::send_all(socket_of(b), s->request.data(), s->request.size() * sizeof(double));
  if (b->nout <= 0) return;
  if (!orvel::net::read_all(socket_of(b), s->reply.data(), s->reply.size() * sizeof(double)).complete) {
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
}
