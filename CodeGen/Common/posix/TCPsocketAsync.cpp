// TCP client that never lets the model step wait on the network: the step
// queues its inputs and takes the latest received frame; a sender thread
// drains the queue into the socket and a reader thread fills a triple buffer.
#include <pthread.h>
#include <sys/socket.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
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

namespace {

using orvel::in;
using orvel::out;

constexpr int kDefaultQueueLength = 128;
// Larger queues are clamped: positions are 32-bit and a slot is 8 bytes.
constexpr uint32_t kMaxQueueLength = 1u << 30;

// The C record of the block's state, with the reader beside it. ptrPar
// points at the record.
struct AsyncState : tcp_txrx_state_t {
  orvel::ReaderThread reader;
};

tcp_txrx_state_t* state(python_block* b) { return static_cast<tcp_txrx_state_t*>(b->ptrPar); }
orvel::ReaderThread& reader_of(tcp_txrx_state_t* s) { return static_cast<AsyncState*>(s)->reader; }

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

// The sender is cancelled while blocked in the socket, and the frames that
// cancellation unwinds (its body and the transfer loop) must hold no
// stack objects: AddressSanitizer cannot clear the guard zones of frames left
// that way and would later trip over them. Atomic accesses, locks and
// messages need such objects, so they live out of line in the helpers below.

// Messages printed by a worker must not be cut by a cancellation, which
// would leave the stream locked for the rest of the process.
[[gnu::noinline]] void report_send_failure(int err) {
  int old = 0;
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &old);
  std::fprintf(stderr, "ERROR: TCP Send failed: %d\n", err);
  pthread_setcancelstate(old, nullptr);
}

[[gnu::noinline]] void report_read_failure(tcp_txrx_state_t* s) {
  int old = 0;
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &old);
  std::printf("ERROR: TCP read failed\n");
  std::fflush(stdout);
  pthread_setcancelstate(old, nullptr);
  store_flag(s->rx_terminated, 1);
}

[[gnu::noinline]] bool reader_may_go_on(tcp_txrx_state_t* s) {
  return !load_flag(s->rx_terminate) && !load_flag(s->rx_terminated);
}

// Publishes the reader's frame and returns the buffer it gets in exchange. A
// frame the model thread has not taken yet is replaced by this newer one.
[[gnu::noinline]] int hand_over(tcp_txrx_state_t* s, int own) {
  return std::atomic_ref<int>(s->rxbuff_to_apply).exchange(own | TCP_RXBUFF_FRESH) &
         ~TCP_RXBUFF_FRESH;
}

// Wakes the sender and end. Made while holding the lock so that no wake-up
// falls between a sleeper's test and its wait.
void broadcast_locked(tcp_txrx_state_t* s) {
  pthread_mutex_lock(&s->tcp_lock);
  pthread_cond_broadcast(&s->tcp_cond);
  pthread_mutex_unlock(&s->tcp_lock);
}

// Sleeps until there is something to send or termination is asked; returns
// the length of the contiguous run to send, 0 when termination was asked and
// the queue is empty.
[[gnu::noinline]] unsigned next_run(tcp_txrx_state_t* s) {
  pthread_mutex_lock(&s->tcp_lock);
  char terminate = s->tx_terminate;
  while (tcp_dqf_base_is_empty(&s->dqf) && !terminate) {
    pthread_cond_wait(&s->tcp_cond, &s->tcp_lock);
    terminate = s->tx_terminate;
  }
  const unsigned n = static_cast<unsigned>(tcp_dqf_count_cont(s));
  pthread_mutex_unlock(&s->tcp_lock);
  return n;
}

[[gnu::noinline]] void release_sent(tcp_txrx_state_t* s, unsigned values) { tcp_dqf_skip(s, values); }

[[gnu::noinline]] void sender_stopped(tcp_txrx_state_t* s) {
  pthread_mutex_lock(&s->tcp_lock);
  s->tx_terminated = 1;
  pthread_cond_broadcast(&s->tcp_cond);
  pthread_mutex_unlock(&s->tcp_lock);
}

// Sends everything queued before it honours a termination request, each
// round the longest contiguous run; a run that wraps past the end of the
// storage goes out in two rounds.
void* TCP_data_send(void* arg) {
  auto* b = static_cast<python_block*>(arg);
  tcp_txrx_state_t* s = state(b);
  for (;;) {
    const unsigned n = next_run(s);
    if (n == 0) break;
    const double* run = s->buff + (s->dqf.locout & s->dqf.locmask);
    const auto sent = orvel::net::send_all(s->sockfd, run, n * sizeof(double));
    release_sent(s, n - static_cast<unsigned>((n * sizeof(double) - sent.done) / sizeof(double)));
    if (!sent.complete) {
      report_send_failure(sent.error);
      break;  // as if termination had been asked with an empty queue
    }
  }
  sender_stopped(s);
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
  pthread_cond_destroy(&s->tcp_cond);
  pthread_mutex_destroy(&s->tcp_lock);
  delete s;
}

ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
  std::string host;
  in_addr addr{};
  if (!orvel::net::host_text(b->str, host) || !orvel::net::resolve(host, addr)) return;
  const int fd = orvel::net::connect_to(host, addr, b->intPar[0]);
  if (fd < 0) return;
  auto owned = std::make_unique<AsyncState>();
  tcp_txrx_state_t* s = owned.get();
  s->sockfd = fd;

  const uint32_t capacity = queue_capacity(b->intPar[1]);
  pthread_cond_init(&s->tcp_cond, nullptr);
  pthread_mutex_init(&s->tcp_lock, nullptr);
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
      if (s->send_thrd_started) broadcast_locked(s);
    }
  }

  if (b->nout > 0) {
    s->rxbuff_in_apply = std::atomic_ref<int>(s->rxbuff_to_apply).exchange(s->rxbuff_in_apply);
    if ((s->rxbuff_in_apply & TCP_RXBUFF_FRESH) == 0) return;  // outputs keep their values
    s->rxbuff_in_apply &= ~TCP_RXBUFF_FRESH;
    const double* frame = s->rxbuff[s->rxbuff_in_apply];
    for (int i = 0; i < b->nout; ++i) out(b, i) = frame[i];
  }
}

// Gives the sender up to two seconds per wait to flush the queue; a sender
// stuck in a write to a peer that stopped reading is cancelled.
void stop_sender(tcp_txrx_state_t* s) {
  pthread_mutex_lock(&s->tcp_lock);
  s->tx_terminate = 1;
  pthread_cond_broadcast(&s->tcp_cond);
  pthread_mutex_unlock(&s->tcp_lock);
  for (;;) {
    pthread_mutex_lock(&s->tcp_lock);
    int rc = 0;
    if (!s->tx_terminated) {
      timespec deadline{};
      clock_gettime(CLOCK_REALTIME, &deadline);
      deadline.tv_sec += 2;
      rc = pthread_cond_timedwait(&s->tcp_cond, &s->tcp_lock, &deadline);
    }
    const bool finished = s->tx_terminated != 0;
    pthread_mutex_unlock(&s->tcp_lock);
    if (finished) break;
    if (rc == ETIMEDOUT) {
      pthread_cancel(s->send_thrd);
      break;
    }
  }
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
  pthread_cond_destroy(&s->tcp_cond);
  pthread_mutex_destroy(&s->tcp_lock);
  delete static_cast<AsyncState*>(s);
  b->ptrPar = nullptr;
}

}  // namespace

extern "C" void TCPsocketAsync(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
