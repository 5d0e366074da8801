// Receives datagrams on a local address in a reader thread; each output step
// shows the newest values received before it.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "blocks.h"
#include "block_io.hpp"
#include "net_common.hpp"
#include "pyblock.h"
#include "reader_thread.hpp"

namespace {

using orvel::out;

// Values reach the model thread through a triple buffer, without a lock:
// the reader fills its back slot and swaps it into the middle; a step swaps
// the middle for its front slot when the middle is fresh.
constexpr int kFresh = 0x100;

struct Snapshot {
  std::vector<double> values;  // newest value of each port
  // Ports that have ever received a value: a short datagram carries, and so
  // updates, only its first values. Applying a port again whose value did
  // not change since the last step leaves its output as it was.
  std::size_t received = 0;
};

struct RxState {
  int fd = -1;
  std::vector<double> datagram;  // the reader's own buffers
  Snapshot latest;
  Snapshot slots[3];
  int back = 0;                // the reader's slot
  std::atomic<int> middle{1};  // slot index, kFresh once the reader filled it
  int front = 2;               // the model thread's slot
  orvel::ReaderThread reader;  // last member: stopped before the others go
};

RxState* state(python_block* b) { return static_cast<RxState*>(b->ptrPar); }

void publish(RxState* s, std::size_t values) {
  for (std::size_t i = 0; i < values; ++i) s->latest.values[i] = s->datagram[i];
  if (values > s->latest.received) s->latest.received = values;
  Snapshot& back = s->slots[s->back];
  std::copy(s->latest.values.begin(), s->latest.values.end(), back.values.begin());
  back.received = s->latest.received;
  s->back = s->middle.exchange(s->back | kFresh, std::memory_order_acq_rel) & ~kFresh;
}

void UDP_data_read(RxState* s, orvel::ReaderThread& reader) {
  const std::size_t capacity = s->datagram.size() * sizeof(double);
  // A socket error shows as kGone; the receive below reads and clears it.
  while (reader.wait_readable(s->fd) != orvel::ReaderThread::Wait::kStop) {
    // A datagram longer than a frame is cut to the frame.
    const ssize_t n = recvfrom(s->fd, s->datagram.data(), capacity, MSG_DONTWAIT, nullptr, nullptr);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNREFUSED)
        continue;
      std::fprintf(stderr, "UDPsocketRx: receive failed: %d, no more datagrams are read\n", errno);
      return;
    }
    const std::size_t values = static_cast<std::size_t>(n) / sizeof(double);
    if (values > 0) publish(s, values);
  }
}

void init(python_block* b) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) std::exit(1);
  b->intPar[1] = fd;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = orvel::net::port_of(b->intPar[0]);
  // Dotted addresses only; a text that is none would otherwise bind to the
  // broadcast address by accident.
  if (b->str == nullptr || inet_aton(b->str, &local.sin_addr) == 0) std::exit(1);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) < 0) std::exit(1);

  auto* s = new RxState;
  s->fd = fd;
  const std::size_t n = b->nout > 0 ? static_cast<std::size_t>(b->nout) : 0;
  s->datagram.assign(n, 0.0);
  s->latest.values.assign(n, 0.0);
  for (Snapshot& slot : s->slots) slot.values.assign(n, 0.0);
  b->ptrPar = s;
  // A receiver without its reader could never show a value.
  if (s->reader.start([s](orvel::ReaderThread& r) { UDP_data_read(s, r); }) != 0) std::exit(1);
}

void inout(python_block* b) {
  RxState* s = state(b);
  if ((s->middle.load(std::memory_order_relaxed) & kFresh) == 0) return;
  s->front = s->middle.exchange(s->front, std::memory_order_acq_rel) & ~kFresh;
  const Snapshot& now = s->slots[s->front];
  for (std::size_t i = 0; i < now.received; ++i) out(b, static_cast<int>(i)) = now.values[i];
}

void end(python_block* b) {
  RxState* s = state(b);
  if (s == nullptr) return;
  s->reader.stop();  // wakes it in its wait and joins it
  close(b->intPar[1]);
  delete s;
  b->ptrPar = nullptr;
}

}  // namespace

extern "C" void UDPsocketRx(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
