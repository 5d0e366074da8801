/* Send queue and per-instance state of the asynchronous TCP block.
 *
 * The records are valid C and C++, so that C code can share or inspect a
 * block's state; the queue primitives need C++ atomics and are offered to
 * C++ only.
 *
 * The queue is a single-producer/single-consumer ring of doubles: the model
 * thread alone advances locin, the sender thread alone advances locout. Both
 * positions run freely and wrap modulo 2^32; the capacity is a power of two,
 * so a slot index is position & locmask and the fill level is always
 * locin - locout. */
#ifndef TCPDQF_H
#define TCPDQF_H

#include <pthread.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct tcp_dqf_base {
  uint32_t locin;     /* values ever put (model thread) */
  uint32_t locout;    /* values ever taken (sender thread) */
  uint32_t locmask;   /* capacity - 1 */
  uint32_t lostcount; /* frames dropped for want of room */
} tcp_dqf_base_t;

/* rxbuff_to_apply carries this bit while the buffer it names holds a frame
 * the model thread has not taken yet. */
#define TCP_RXBUFF_FRESH 0x100

typedef struct tcp_txrx_state {
  tcp_dqf_base_t dqf;
  char tx_terminate;  /* end asks the sender to flush and stop */
  char tx_terminated; /* the sender has stopped */
  char rx_terminate;  /* end is about to stop the reader */
  char rx_terminated; /* the reader stopped after a failed read */
  int sockfd;
  double *buff;      /* ring storage, capacity doubles (only when nin > 0) */
  double *rxbuff[3]; /* receive triple buffer, nout doubles each (only when nout > 0) */
  int rxbuff_to_apply;
  int rxbuff_in_apply;
  /* Unused: the sender sleeps on a wake-up descriptor the step writes, so
   * the step takes no lock. Kept for the record's layout. */
  pthread_mutex_t tcp_lock;
  pthread_cond_t tcp_cond;
  pthread_t rcv_thrd;
  pthread_t send_thrd;
  /* Whether rcv_thrd and send_thrd name threads that were started: a thread
   * that could not be created must never be woken or joined. */
  char rcv_thrd_started;
  char send_thrd_started;
} tcp_txrx_state_t;

#ifdef __cplusplus
}

#include <atomic>

/* Each side publishes its own position with a release store after touching
 * the slots, and reads the other side's position with an acquire load, so
 * the slots between the two positions are never touched by both at once. */

static inline uint32_t tcp_dqf_load(const uint32_t &pos) {
  return std::atomic_ref<uint32_t>(const_cast<uint32_t &>(pos)).load(std::memory_order_acquire);
}

static inline void tcp_dqf_publish(uint32_t &pos, uint32_t value) {
  std::atomic_ref<uint32_t>(pos).store(value, std::memory_order_release);
}

static inline void tcp_dqf_init(tcp_txrx_state_t *cdqf, unsigned locmask) {
  cdqf->dqf.locmask = locmask;
  tcp_dqf_publish(cdqf->dqf.locin, 0);
  tcp_dqf_publish(cdqf->dqf.locout, 0);
  cdqf->dqf.lostcount = 0;
}

/* Same slot, different laps. Either side may ask. */
static inline unsigned tcp_dqf_base_is_full(tcp_dqf_base_t *dqf) {
  const uint32_t in = tcp_dqf_load(dqf->locin), out = tcp_dqf_load(dqf->locout);
  return in != out && ((in ^ out) & dqf->locmask) == 0;
}

static inline unsigned tcp_dqf_base_is_empty(tcp_dqf_base_t *dqf) {
  return tcp_dqf_load(dqf->locin) == tcp_dqf_load(dqf->locout);
}

/* Producer side. */
static inline int tcp_dqf_put(tcp_txrx_state_t *cdqf, double *data) {
  tcp_dqf_base_t &q = cdqf->dqf;
  if (tcp_dqf_base_is_full(&q)) return 0;
  cdqf->buff[q.locin & q.locmask] = *data;
  tcp_dqf_publish(q.locin, q.locin + 1);
  return 1;
}

/* Producer side: free slots. */
static inline unsigned tcp_dqf_free(tcp_txrx_state_t *cdqf) {
  const tcp_dqf_base_t &q = cdqf->dqf;
  return q.locmask + 1 - (q.locin - tcp_dqf_load(q.locout));
}

/* Consumer side: queued values lying contiguously from the read slot to the
 * end of the storage. */
static inline int tcp_dqf_count_cont(tcp_txrx_state_t *cdqf) {
  const tcp_dqf_base_t &q = cdqf->dqf;
  const uint32_t queued = tcp_dqf_load(q.locin) - q.locout;
  const uint32_t to_end = (~q.locout & q.locmask) + 1;
  return static_cast<int>(queued < to_end ? queued : to_end);
}

/* Consumer side: release values that have been sent. */
static inline void tcp_dqf_skip(tcp_txrx_state_t *cdqf, unsigned skip) {
  tcp_dqf_base_t &q = cdqf->dqf;
  const uint32_t queued = tcp_dqf_load(q.locin) - q.locout;
  if (skip > queued) skip = queued;
  tcp_dqf_publish(q.locout, q.locout + skip);
}

#endif /* __cplusplus */

#endif /* TCPDQF_H */
