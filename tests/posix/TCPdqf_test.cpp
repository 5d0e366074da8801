// The send queue on its own: fill levels, contiguous runs across the end of
// the storage and across the 2^32 wrap of the positions, and one producer
// with one consumer running at once.
#include <gtest/gtest.h>

#include <cstddef>
#include <thread>
#include <vector>

#include "TCPdqf.h"

extern "C" {
std::size_t tcpdqf_c_state_size(void);
std::size_t tcpdqf_c_offset_of(int field);
}

namespace {

struct Queue {
  explicit Queue(uint32_t capacity) : storage(capacity) {
    s.buff = storage.data();
    tcp_dqf_init(&s, capacity - 1);
  }
  // Both positions as if `laps` values had already gone through.
  void start_at(uint32_t position) { s.dqf.locin = s.dqf.locout = position; }
  tcp_txrx_state_t s{};
  std::vector<double> storage;
};

struct FillCase {
  const char* name;
  uint32_t capacity, start;
  unsigned queued;
  unsigned free, contiguous;
  bool full, empty;
};

class QueueFill : public ::testing::TestWithParam<FillCase> {};

TEST_P(QueueFill, LevelsAndContiguousRun) {
  const auto c = GetParam();
  Queue q(c.capacity);
  q.start_at(c.start);
  for (unsigned k = 0; k < c.queued; ++k) {
    double v = k;
    ASSERT_EQ(tcp_dqf_put(&q.s, &v), 1) << "put " << k;
  }
  EXPECT_EQ(tcp_dqf_free(&q.s), c.free);
  EXPECT_EQ(tcp_dqf_count_cont(&q.s), static_cast<int>(c.contiguous));
  EXPECT_EQ(tcp_dqf_base_is_full(&q.s.dqf), c.full ? 1u : 0u);
  EXPECT_EQ(tcp_dqf_base_is_empty(&q.s.dqf), c.empty ? 1u : 0u);
  double extra = -1;
  EXPECT_EQ(tcp_dqf_put(&q.s, &extra), c.full ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QueueFill,
    ::testing::Values(FillCase{"Empty", 8, 0, 0, 8, 0, false, true},
                      FillCase{"PartlyFilled", 8, 0, 3, 5, 3, false, false},
                      FillCase{"Full", 8, 0, 8, 0, 8, true, false},
                      FillCase{"RunStopsAtEndOfStorage", 8, 6, 5, 3, 2, false, false},
                      FillCase{"FullAcrossEnd", 8, 5, 8, 0, 3, true, false},
                      FillCase{"PositionsWrapPast2To32", 8, 0xFFFFFFFEu, 4, 4, 2, false, false},
                      FillCase{"FullAcross2To32", 8, 0xFFFFFFFCu, 8, 0, 4, true, false},
                      FillCase{"CapacityOneFull", 1, 7, 1, 0, 1, true, false},
                      FillCase{"CapacityOneEmpty", 1, 7, 0, 1, 0, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The consumer takes the longest contiguous run each round, so a wrapped
// queue comes out in two runs, in the order it went in.
TEST(Queue, WrappedContentsComeOutInTwoRunsInOrder) {
  Queue q(8);
  q.start_at(0xFFFFFFFBu);  // slot 3, five values before the 2^32 wrap
  std::vector<double> put;
  for (int k = 0; k < 7; ++k) {
    double v = 100 + k;
    ASSERT_EQ(tcp_dqf_put(&q.s, &v), 1);
    put.push_back(v);
  }
  std::vector<double> got;
  std::vector<int> runs;
  while (!tcp_dqf_base_is_empty(&q.s.dqf)) {
    const int n = tcp_dqf_count_cont(&q.s);
    ASSERT_GT(n, 0);
    const double* run = q.s.buff + (q.s.dqf.locout & q.s.dqf.locmask);
    got.insert(got.end(), run, run + n);
    runs.push_back(n);
    tcp_dqf_skip(&q.s, static_cast<unsigned>(n));
  }
  EXPECT_EQ(runs, (std::vector<int>{5, 2}));
  EXPECT_EQ(got, put);
  EXPECT_EQ(q.s.dqf.locout, 2u);  // wrapped past 2^32
}

TEST(Queue, SkipNeverPassesTheWritePosition) {
  Queue q(8);
  q.start_at(0xFFFFFFFFu);
  double v = 1;
  tcp_dqf_put(&q.s, &v);
  tcp_dqf_put(&q.s, &v);
  tcp_dqf_skip(&q.s, 5);
  EXPECT_EQ(q.s.dqf.locout, q.s.dqf.locin);
  EXPECT_EQ(tcp_dqf_free(&q.s), 8u);
  EXPECT_EQ(tcp_dqf_base_is_empty(&q.s.dqf), 1u);
}

// One producer and one consumer at once: every value arrives once, in order.
// Under ThreadSanitizer this also checks the publication order of the slots.
TEST(Queue, ProducerAndConsumerThreadsHandOverEveryValueInOrder) {
  constexpr unsigned kValues = 200000;
  Queue q(64);
  std::vector<double> got;
  got.reserve(kValues);
  std::thread consumer([&] {
    while (got.size() < kValues) {
      const int n = tcp_dqf_count_cont(&q.s);
      if (n == 0) {
        std::this_thread::yield();
        continue;
      }
      const double* run = q.s.buff + (q.s.dqf.locout & q.s.dqf.locmask);
      got.insert(got.end(), run, run + n);
      tcp_dqf_skip(&q.s, static_cast<unsigned>(n));
    }
  });
  for (unsigned k = 0; k < kValues;) {
    double v = k;
    if (tcp_dqf_put(&q.s, &v)) ++k;
    else std::this_thread::yield();
  }
  consumer.join();
  ASSERT_EQ(got.size(), kValues);
  for (unsigned k = 0; k < kValues; ++k) ASSERT_EQ(got[k], static_cast<double>(k)) << k;
}

// C code sees the records with the same layout as the library.
TEST(Queue, RecordsHaveTheSameLayoutInC) {
  EXPECT_EQ(tcpdqf_c_state_size(), sizeof(tcp_txrx_state_t));
  EXPECT_EQ(tcpdqf_c_offset_of(0), offsetof(tcp_txrx_state_t, dqf.lostcount));
  EXPECT_EQ(tcpdqf_c_offset_of(1), offsetof(tcp_txrx_state_t, rx_terminated));
  EXPECT_EQ(tcpdqf_c_offset_of(2), offsetof(tcp_txrx_state_t, sockfd));
  EXPECT_EQ(tcpdqf_c_offset_of(3), offsetof(tcp_txrx_state_t, rxbuff_in_apply));
  EXPECT_EQ(tcpdqf_c_offset_of(4), offsetof(tcp_txrx_state_t, send_thrd));
}

}  // namespace
