// Receives datagrams on a local address in a reader thread; each output step
// shows the newest values received before it.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "block_params.hpp"
#include "blocks.h"
#include "block_io.hpp"
#include "net_common.hpp"
#include "open_failure.hpp"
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

constexpr const char* kType = "UDPsocketRx";

// The port intPar[0] and the socket's slot intPar[1]; also answers
// FLAG_CHECK. The address is a dotted one: a text that is none would
// otherwise bind to the broadcast address by accident.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  if (!orvel::net::check_client(b, kType)) return false;
  in_addr address{};
  if (b->str != nullptr && inet_aton(b->str, &address) != 0) return true;
  orvel::params::refuse(b, kType, "local address (str) \"%s\" is not a dotted IPv4 address",
                        b->str != nullptr ? b->str : "");
  return false;
}

// Status 1 after a line naming the instance and what failed.
void failed(python_block* b, const char* what, int fd) {
  orvel::report_start_failure(b, kType, std::string(what) + ": " + std::strerror(errno));
  if (fd >= 0) close(fd);
  orvel::fail_start(1);
}

ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return failed(b, "no socket", -1);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = orvel::net::port_of(b->intPar[0]);
  inet_aton(b->str, &local.sin_addr);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) < 0) {
    const std::string where = std::string("cannot bind to ") + b->str + ":" +
                              std::to_string(b->intPar[0] & 0xffff);
    return failed(b, where.c_str(), fd);
  }

  auto s = std::make_unique<RxState>();
  s->fd = fd;
  const std::size_t n = b->nout > 0 ? static_cast<std::size_t>(b->nout) : 0;
  s->datagram.assign(n, 0.0);
  s->latest.values.assign(n, 0.0);
  for (Snapshot& slot : s->slots) slot.values.assign(n, 0.0);
  // A receiver without its reader could never show a value.
  RxState* raw = s.get();
  if (const int rc = s->reader.start([raw](orvel::ReaderThread& r) { UDP_data_read(raw, r); });
      rc != 0) {
    errno = rc;
    return failed(b, "no reader thread", fd);
  }
  b->intPar[1] = fd;
  b->ptrPar = s.release();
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
  else if (flag == FLAG_CHECK) check(block);
}
