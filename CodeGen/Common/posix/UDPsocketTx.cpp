// Sends the inputs as one datagram per output step to a fixed destination.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "block_params.hpp"
#include "blocks.h"
#include "block_io.hpp"
#include "net_common.hpp"
#include "open_failure.hpp"
#include "pyblock.h"

namespace {

using orvel::in;

// Each instance keeps its own destination, so that several senders in one
// model reach their own peers.
struct TxState {
  sockaddr_in destination{};
  std::vector<double> frame;
};

TxState* state(python_block* b) { return static_cast<TxState*>(b->ptrPar); }

constexpr const char* kType = "UDPsocketTx";

ORVEL_INIT_ROUTINE bool check(python_block* b) { return orvel::net::check_client(b, kType); }

ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
  std::string host;
  in_addr addr{};
  if (!orvel::net::peer_of(b->str, host, addr)) return;
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    orvel::report_start_failure(b, kType, std::string("no socket: ") + std::strerror(errno));
    orvel::fail_start(1);
    return;
  }
  b->intPar[1] = fd;
  auto* s = new TxState;
  s->destination.sin_family = AF_INET;
  s->destination.sin_addr = addr;
  s->destination.sin_port = orvel::net::port_of(b->intPar[0]);
  s->frame.resize(static_cast<std::size_t>(b->nin));
  b->ptrPar = s;
}

void inout(python_block* b) {
  TxState* s = state(b);
  for (int i = 0; i < b->nin; ++i) s->frame[static_cast<std::size_t>(i)] = in(b, i);
  // A lost datagram is not noticed; the next step sends fresh values.
  sendto(b->intPar[1], s->frame.data(), s->frame.size() * sizeof(double), MSG_NOSIGNAL,
         reinterpret_cast<const sockaddr*>(&s->destination), sizeof s->destination);
}

void end(python_block* b) {
  if (b->ptrPar == nullptr) return;
  close(b->intPar[1]);
  delete state(b);
  b->ptrPar = nullptr;
}

}  // namespace

extern "C" void UDPsocketTx(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
