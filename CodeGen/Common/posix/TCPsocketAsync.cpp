// TCP client that never lets the model step wait on the network: the step
// queues its inputs, wakes the sender through a descriptor and takes the
// latest received frame; a sender thread drains the queue into the socket
// and a reader thread fills the triple buffer. End wakes and joins both.
#include <pthread.h>
#include <sys/socket.h>
#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <memory>
#include <new>

#include "block_params.hpp"
#include "blocks.h"
#include "TCPdqf.h"
#include "block_io.hpp"
#include "net_common.hpp"
#include "open_failure.hpp"
#include "pyblock.h"
#include "reader_thread.hpp"
#include "triple_buffer.hpp"

namespace {

using orvel::in;
using orvel::out;

constexpr int kDefaultQueueLength = 128;
// Larger queues are clamped: positions are 32-bit and a slot is 8 bytes.
constexpr uint32_t kMaxQueueLength = 1u << 30;

// The C record of the block's state, with the reader and the sender's
// wake-up descriptor beside it. ptrPar points at the record.
struct AsyncState : tcp_txrx_state_t {
  int wake = -1;  // eventfd: the step has queued a frame, or end asks the sender to stop
  // The sender is about to sleep on `wake` or sleeps there: only then does
  // the step write it, so a busy sender costs the step no system call.
  std::atomic<bool> sender_sleeps{false};
  orvel::ReaderThread reader;
};

tcp_txrx_state_t* state(python_block* b) { return static_cast<tcp_txrx_state_t*>(b->ptrPar); }
AsyncState& async(tcp_txrx_state_t* s) { return *static_cast<AsyncState*>(s); }
orvel::ReaderThread& reader_of(tcp_txrx_state_t* s) { return async(s).reader; }

char load_flag(const char& flag) {
  return std::atomic_ref<char>(const_cast<char&>(flag)).load(std::memory_order_acquire);
}
void store_flag(char& flag, char value) {
  std::atomic_ref<char>(flag).store(value, std::memory_order_release);
}

// Smallest power of two not below the requested length; 0 asks for the
// default. Negative lengths are treated like 0.
uint32_t queue_capacity(int requested) {
  uint32_t q = requested <= 0 ? kDefaultQueueLength : static_cast<uint32_t>(requested);
  if (q > kMaxQueueLength) q = kMaxQueueLength;
  uint32_t capacity = 1;
  for (uint32_t rest = q - 1; rest != 0; rest >>= 1) capacity <<= 1;
  return capacity;
}

// Once end has asked it to stop, the sender flushes the queue for as long as
// the server takes bytes, and gives up when it took none for this long.
constexpr int kStalledFlushMs = 2000;

long now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

// Wakes the sender: a counter write that never blocks and takes no lock, so
// the model step may make it.
void wake_sender(AsyncState& s) {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(s.wake, &one, sizeof one);
}

// The step's wake-up after it queued a frame, made only when the sender
// sleeps. The fence pairs with the sender's: either the sender sees the
// frame before it sleeps, or the step sees that it sleeps.
void wake_sender_if_asleep(AsyncState& s) {
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (s.sender_sleeps.load(std::memory_order_relaxed) &&
      s.sender_sleeps.exchange(false, std::memory_order_relaxed))
    wake_sender(s);
}

// Waits for the wake-up descriptor (and `fd` for `events`, when given) at
// most `timeout_ms` (-1: without bound); a wake-up is consumed.
void wait_for(AsyncState& s, int fd, short events, int timeout_ms) {
  pollfd fds[2] = {{s.wake, POLLIN, 0}, {fd, events, 0}};
  if (poll(fds, fd >= 0 ? 2 : 1, timeout_ms) > 0 && (fds[0].revents & POLLIN) != 0) {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = read(s.wake, &count, sizeof count);
  }
}

// Writes one run of the queue; false when the connection failed (said once)
// or the server stopped taking bytes after end asked for a stop.
bool send_run(AsyncState& s, const double* run, unsigned values, unsigned& sent_values) {
  const auto* p = reinterpret_cast<const char*>(run);
  const std::size_t size = values * sizeof(double);
  std::size_t done = 0;
  long stalled_since = -1;
  while (done < size) {
    const ssize_t k = send(s.sockfd, p + done, size - done, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (k > 0) {
      done += static_cast<std::size_t>(k);
      stalled_since = -1;
      continue;
    }
    if (k < 0 && errno == EINTR) continue;
    if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      int timeout = -1;
      if (load_flag(s.tx_terminate)) {
        const long now = now_ms();
        if (stalled_since < 0) stalled_since = now;
        if (now - stalled_since >= kStalledFlushMs) {
          std::fprintf(stderr, "TCPsocketAsync: the server took nothing for %d ms after the stop; "
                       "the values still queued are not sent\n", kStalledFlushMs);
          sent_values = static_cast<unsigned>(done / sizeof(double));
          return false;
        }
        timeout = static_cast<int>(kStalledFlushMs - (now - stalled_since));
      }
      wait_for(s, s.sockfd, POLLOUT, timeout);
      continue;
    }
    std::fprintf(stderr, "ERROR: TCP Send failed: %d\n", k < 0 ? errno : EPIPE);
    sent_values = static_cast<unsigned>(done / sizeof(double));
    return false;  // as if termination had been asked with an empty queue
  }
  sent_values = values;
  return true;
}

// The sender thread: sends everything queued before it honours end's
// request to stop, each round the longest contiguous run (a run that wraps
// past the end of the storage goes out in two rounds). It sleeps on its
// wake-up descriptor and is joined by end; nothing ever cancels it.
void* TCP_data_send(void* arg) {
  auto* b = static_cast<python_block*>(arg);
  AsyncState& s = async(state(b));
  for (;;) {
    while (tcp_dqf_base_is_empty(&s.dqf)) {
      if (load_flag(s.tx_terminate)) {
        // The step may have queued a last frame before end asked.
        if (tcp_dqf_base_is_empty(&s.dqf)) goto stopped;
        break;
      }
      s.sender_sleeps.store(true, std::memory_order_relaxed);
      std::atomic_thread_fence(std::memory_order_seq_cst);
      if (tcp_dqf_base_is_empty(&s.dqf) && !load_flag(s.tx_terminate)) wait_for(s, -1, 0, -1);
      s.sender_sleeps.store(false, std::memory_order_relaxed);
    }
    {
      const unsigned n = static_cast<unsigned>(tcp_dqf_count_cont(&s));
      const double* run = s.buff + (s.dqf.locout & s.dqf.locmask);
      unsigned sent = 0;
      const bool whole = send_run(s, run, n, sent);
      tcp_dqf_skip(&s, sent);
      if (!whole) break;
    }
  }
stopped:
  store_flag(s.tx_terminated, 1);
  return nullptr;
}

// Reads one whole frame, waiting for each part of it where a stop request
// wakes it. False when the reader was stopped, the peer closed or a read
// failed.
bool read_frame(orvel::ReaderThread& reader, int fd, void* data, std::size_t size, bool& stopped) {
  auto* p = static_cast<char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const orvel::ReaderThread::Wait w = reader.wait_readable(fd);
    if (w == orvel::ReaderThread::Wait::kStop) {
      stopped = true;
      return false;
    }
    // kGone too: the receive below tells a closed peer from an error.
    const ssize_t n = recv(fd, p + done, size - done, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void report_read_failure(tcp_txrx_state_t* s) {
  std::printf("ERROR: TCP read failed\n");
  std::fflush(stdout);
  store_flag(s->rx_terminated, 1);
}

bool reader_may_go_on(tcp_txrx_state_t* s) {
  return !load_flag(s->rx_terminate) && !load_flag(s->rx_terminated);
}

// Publishes the reader's frame and returns the buffer it gets in exchange. A
// frame the model thread has not taken yet is replaced by this newer one.
static_assert(TCP_RXBUFF_FRESH == orvel::triple::kFresh);
int hand_over(tcp_txrx_state_t* s, int own) { return orvel::triple::publish(s->rxbuff_to_apply, own); }

void TCP_data_read(python_block* b, orvel::ReaderThread& reader) {
  tcp_txrx_state_t* s = state(b);
  const std::size_t frame_bytes = static_cast<std::size_t>(b->nout) * sizeof(double);
  int own = 0;
  bool stopped = false;
  while (reader_may_go_on(s)) {
    if (!read_frame(reader, s->sockfd, s->rxbuff[own], frame_bytes, stopped)) {
      // An incomplete frame mixes new and old values: it is never handed
      // over, so the outputs keep the last complete frame.
      if (!stopped) report_read_failure(s);
      break;
    }
    own = hand_over(s, own);
  }
}

// Starts a worker. With a positive priority the thread first asks for
// first-in-first-out scheduling; a process that may not use it (or a priority
// out of range) gets the thread with default attributes instead.
bool start_worker(pthread_t* thread, void* (*body)(void*), python_block* b, int priority,
                  const char* role) {
  if (priority > 0) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED);
    pthread_attr_setschedpolicy(&attr, SCHED_FIFO);
    sched_param param{};
    param.sched_priority = priority;
    pthread_attr_setschedparam(&attr, &param);
    const int rc = pthread_create(thread, &attr, body, b);
    pthread_attr_destroy(&attr);
    if (rc == 0) return true;
    std::fprintf(stderr,
                 "TCPsocketAsync: real-time priority %d refused (error %d), %s thread runs "
                 "with default scheduling\n",
                 priority, rc, role);
  }
  const int rc = pthread_create(thread, nullptr, body, b);
  if (rc == 0) return true;
  std::fprintf(stderr, "TCPsocketAsync: %s thread not started (error %d)\n", role, rc);
  return false;
}

constexpr const char* kType = "TCPsocketAsync";

// The port intPar[0], the queue length intPar[1] and the decimation's count
// and counter intPar[3], intPar[4]; also answers FLAG_CHECK.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  return orvel::params::Checks{b, kType, orvel::params::Wording::kSentence}.int_count_at_least(5);
}

template <typename T>
T* allocate(python_block* b, std::size_t count) {
  T* p = new (std::nothrow) T[count]();
  if (p == nullptr) {
    std::printf("TCPsocketAsync: cannot allocate %zu values\n", count);
    orvel::report_start_failure(b, kType, "no memory for its buffers");
    orvel::fail_start(1);
  }
  return p;
}

// Frees what init made when it fails half-way.
void discard(AsyncState* s) {
  delete[] s->buff;
  for (auto* rx : s->rxbuff) delete[] rx;
  close(s->sockfd);
  if (s->wake >= 0) close(s->wake);
  delete s;
}

ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
  std::string host;
  in_addr addr{};
  if (!orvel::net::peer_of(b->str, host, addr)) return;
  const int fd = orvel::net::connect_to(host, addr, b->intPar[0]);
  if (fd < 0) return;
  auto owned = std::make_unique<AsyncState>();
  tcp_txrx_state_t* s = owned.get();
  s->sockfd = fd;

  const uint32_t capacity = queue_capacity(b->intPar[1]);
  s->tx_terminate = s->tx_terminated = 0;
  s->rx_terminate = s->rx_terminated = 0;

  bool allocated = true;
  if (b->nin > 0) allocated = (s->buff = allocate<double>(b, capacity)) != nullptr;
  if (b->nout > 0) {
    for (auto& rx : s->rxbuff)
      if (allocated) allocated = (rx = allocate<double>(b, static_cast<std::size_t>(b->nout))) != nullptr;
    s->rxbuff_in_apply = 1;
    s->rxbuff_to_apply = 2;  // no fresh frame yet; the reader starts on buffer 0
  }
  if (allocated && b->nin > 0) {
    owned->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (owned->wake < 0) {
      orvel::report_start_failure(b, kType, std::string("no wake-up descriptor for its sender: ") +
                                                std::strerror(errno));
      orvel::fail_start(1);
      allocated = false;
    }
  }
  if (!allocated) return discard(owned.release());
  tcp_dqf_init(s, capacity - 1);
  // Said once, here: every step would drop its frame.
  if (b->nin > 0 && static_cast<uint32_t>(b->nin) > capacity)
    std::fprintf(stderr,
                 "TCPsocketAsync: a frame of %d values never fits the send queue of %u values; "
                 "no frame is sent (raise the queue length, second integer parameter)\n",
                 b->nin, static_cast<unsigned>(capacity));
  // The workers find their state through the record.
  b->ptrPar = static_cast<tcp_txrx_state_t*>(owned.release());

  const int priority = get_priority_for_com();
  if (b->nin > 0) s->send_thrd_started = start_worker(&s->send_thrd, TCP_data_send, b, priority, "sender");
  // The reader never asks for real-time scheduling.
  if (b->nout > 0) {
    orvel::ReaderThread& reader = reader_of(s);
    const int rc = reader.start([b](orvel::ReaderThread& r) { TCP_data_read(b, r); });
    if (rc == 0) {
      s->rcv_thrd = reader.native_handle();
      s->rcv_thrd_started = 1;
    } else {
      std::fprintf(stderr, "TCPsocketAsync: reader thread not started (error %d)\n", rc);
    }
  }
}

void inout(python_block* b) {
  tcp_txrx_state_t* s = state(b);
  if (++b->intPar[4] < b->intPar[3]) return;
  b->intPar[4] = 0;

  if (b->nin > 0) {
    if (tcp_dqf_free(s) < static_cast<unsigned>(b->nin)) {
      // Never a partial frame on the wire: the whole frame is dropped, and
      // received frames are still applied below.
      ++s->dqf.lostcount;
    } else {
      for (int i = 0; i < b->nin; ++i) tcp_dqf_put(s, &in(b, i));
      if (s->send_thrd_started) wake_sender_if_asleep(async(s));
    }
  }

  if (b->nout > 0) {
    if (!orvel::triple::take(s->rxbuff_to_apply, s->rxbuff_in_apply)) return;  // outputs keep theirs
    const double* frame = s->rxbuff[s->rxbuff_in_apply];
    for (int i = 0; i < b->nout; ++i) out(b, i) = frame[i];
  }
}

// Asks the sender to flush the queue and stop, and joins it: it stops once
// the queue is empty, the connection failed, or the server took nothing for
// kStalledFlushMs.
void stop_sender(tcp_txrx_state_t* s) {
  store_flag(s->tx_terminate, 1);
  wake_sender(async(s));
  pthread_join(s->send_thrd, nullptr);
}

void end(python_block* b) {
  tcp_txrx_state_t* s = state(b);
  if (s == nullptr) return;
  if (b->nin != 0) {
    if (s->send_thrd_started) stop_sender(s);
    delete[] s->buff;
  }
  if (b->nout != 0) {
    store_flag(s->rx_terminate, 1);
    reader_of(s).stop();  // wakes it wherever it waits and joins it
    for (auto* rx : s->rxbuff) delete[] rx;
  }
  close(s->sockfd);
  if (async(s).wake >= 0) close(async(s).wake);
  delete &async(s);
  b->ptrPar = nullptr;
}

}  // namespace

extern "C" void TCPsocketAsync(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
