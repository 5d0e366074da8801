/* The queue header compiled as C. */
#include <stddef.h>

#include "TCPdqf.h"

/* Reports the size and field offsets of the queue state as the C compiler lays them out, so the
   C++ test can compare them with its own. */
_Static_assert(sizeof(tcp_dqf_base_t) == 16, "four 32-bit fields");
_Static_assert(offsetof(tcp_dqf_base_t, locout) == 4, "locin, locout, locmask, lostcount");

size_t tcpdqf_c_state_size(void) { return sizeof(tcp_txrx_state_t); }

size_t tcpdqf_c_offset_of(int field) {
  switch (field) {
    case 0: return offsetof(tcp_txrx_state_t, dqf.lostcount);
    case 1: return offsetof(tcp_txrx_state_t, rx_terminated);
    case 2: return offsetof(tcp_txrx_state_t, sockfd);
    case 3: return offsetof(tcp_txrx_state_t, rxbuff_in_apply);
    /* Every other number lands here; the test passes 4. */
    default: return offsetof(tcp_txrx_state_t, send_thrd);
  }
}
