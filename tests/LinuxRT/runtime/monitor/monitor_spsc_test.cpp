// The tables between the model loop and the monitor's server thread: the
// dropping sample ring, the command queue and the loop's side of the channel.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "channel.hpp"
#include "spsc.hpp"

namespace {

using orvel::monitor::Answer;
using orvel::monitor::Channel;
using orvel::monitor::Command;
using orvel::monitor::DroppingRing;
using orvel::monitor::from_bits;
using orvel::monitor::kCommandsPerPeriod;
using orvel::monitor::kSampleHeaderWords;
using orvel::monitor::SpscQueue;
using orvel::monitor::to_bits;

using SmallRing = DroppingRing<3, 8>;

// A sample of k: three words that only belong together for the same k, and
// a length that depends on k, so that a torn or misplaced copy shows.
void push_sample(SmallRing& r, std::uint64_t k) {
  r.push([k](SmallRing::Writer& w) {
    w.put(0, k);
    w.put(1, k * 3 + 1);
    w.put(2, ~k);
    return std::size_t{2 + k % 2};
  });
}

void expect_sample(std::size_t n, const std::uint64_t* w, std::uint64_t k) {
  ASSERT_EQ(n, 2 + k % 2);
  EXPECT_EQ(w[0], k);
  EXPECT_EQ(w[1], k * 3 + 1);
  if (n == 3) {
    EXPECT_EQ(w[2], ~k);
  }
}

struct FillCase {
  std::uint64_t pushed;
  std::uint64_t dropped;  // the oldest ones: samples 0 .. dropped-1
};
class RingFill : public ::testing::TestWithParam<FillCase> {};

TEST_P(RingFill, KeepsTheNewestAndCountsTheOldestDropped) {
  SmallRing r;
  for (std::uint64_t k = 0; k < GetParam().pushed; ++k) push_sample(r, k);
  EXPECT_EQ(r.dropped(), GetParam().dropped);
  std::uint64_t w[3];
  for (std::uint64_t k = GetParam().dropped; k < GetParam().pushed; ++k) {
    const std::size_t n = r.pop(w);
    expect_sample(n, w, k);
  }
  EXPECT_EQ(r.pop(w), 0u);
}
INSTANTIATE_TEST_SUITE_P(Cases, RingFill,
                         ::testing::Values(FillCase{0, 0}, FillCase{1, 0}, FillCase{7, 0},
                                           FillCase{8, 0}, FillCase{9, 1}, FillCase{20, 12}));

TEST(DroppingRing, WrapsAroundManyTimesInOrder) {
  SmallRing r;
  std::uint64_t w[3];
  std::uint64_t next = 0;
  for (std::uint64_t k = 0; k < 100; ++k) {
    push_sample(r, k);
    if (k % 3 == 2) {  // drain in bursts that do not line up with the capacity
      for (std::size_t n; (n = r.pop(w)) != 0; ++next) expect_sample(n, w, next);
    }
  }
  for (std::size_t n; (n = r.pop(w)) != 0; ++next) expect_sample(n, w, next);
  EXPECT_EQ(next, 100u);
  EXPECT_EQ(r.dropped(), 0u);
}

TEST(DroppingRing, DropsAgainAfterBeingDrained) {
  SmallRing r;
  std::uint64_t w[3];
  for (std::uint64_t k = 0; k < 10; ++k) push_sample(r, k);  // 0, 1 dropped
  for (int i = 0; i < 8; ++i) ASSERT_NE(r.pop(w), 0u);
  for (std::uint64_t k = 10; k < 21; ++k) push_sample(r, k);  // 10, 11, 12 dropped
  EXPECT_EQ(r.dropped(), 5u);
  expect_sample(r.pop(w), w, 13);
}

// A slow consumer against a producer that never waits: every sample taken is
// whole and newer than the one before, and taken + dropped = pushed.
TEST(DroppingRing, ConcurrentConsumerNeverSeesATornOrRepeatedSample) {
  SmallRing r;
  constexpr std::uint64_t kPushed = 200000;
  std::atomic<bool> done{false};
  std::thread producer([&] {
    for (std::uint64_t k = 0; k < kPushed; ++k) push_sample(r, k);
    done.store(true, std::memory_order_release);
  });
  std::uint64_t taken = 0, last = 0;
  bool any = false;
  std::uint64_t w[3];
  for (;;) {
    const bool finished = done.load(std::memory_order_acquire);
    for (std::size_t n; (n = r.pop(w)) != 0; ++taken) {
      expect_sample(n, w, w[0]);
      if (any) {
        ASSERT_GT(w[0], last);
      }
      last = w[0];
      any = true;
    }
    if (finished) break;
  }
  producer.join();
  EXPECT_EQ(last, kPushed - 1);
  EXPECT_EQ(taken + r.dropped(), kPushed);
}

TEST(SpscQueue, RefusesWhenFullAndKeepsOrderAcrossTheWrap) {
  SpscQueue<int, 4> q;
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(q.push(i));
  EXPECT_FALSE(q.push(99));
  int x = -1;
  for (int round = 0; round < 10; ++round) {  // one out, one in: indices wrap
    ASSERT_TRUE(q.pop(x));
    EXPECT_EQ(x, round);
    EXPECT_TRUE(q.push(round + 4));
    EXPECT_FALSE(q.push(99));
  }
  for (int i = 10; i < 14; ++i) {
    ASSERT_TRUE(q.pop(x));
    EXPECT_EQ(x, i);
  }
  EXPECT_FALSE(q.pop(x));
}

TEST(SpscQueue, ConcurrentTransferLosesNothing) {
  SpscQueue<std::uint64_t, 16> q;
  constexpr std::uint64_t kItems = 100000;
  std::thread producer([&] {
    for (std::uint64_t i = 0; i < kItems;)
      if (q.push(i * 7)) ++i;
  });
  std::uint64_t expected = 0, x = 0;
  while (expected < kItems) {
    if (!q.pop(x)) continue;
    ASSERT_EQ(x, 7 * expected);
    ++expected;
  }
  producer.join();
  EXPECT_FALSE(q.pop(x));
}

// The loop's side of the channel, driven period by period.
class ChannelTest : public ::testing::Test {
 protected:
  void watch(std::vector<const double*> signals, std::uint32_t generation) {
    Command c;
    c.kind = Command::Kind::kWatch;
    c.generation = generation;
    c.count = static_cast<std::uint32_t>(signals.size());
    for (std::size_t i = 0; i < signals.size(); ++i) c.signals[i] = signals[i];
    ASSERT_TRUE(ch.commands.push(c));
  }
  void set(std::uint64_t request, double* real, int* integer, double value) {
    Command c;
    c.kind = Command::Kind::kSet;
    c.request = request;
    c.real_target = real;
    c.int_target = integer;
    c.value = value;
    ASSERT_TRUE(ch.commands.push(c));
  }
  std::vector<std::uint64_t> sample() {
    std::vector<std::uint64_t> w(orvel::monitor::kSampleWords);
    w.resize(ch.samples.pop(w.data()));
    return w;
  }

  Channel ch;
  double a = 1.5, b = -2.0;
  int mode = 3;
};

TEST_F(ChannelTest, SamplesOnlyOnceSignalsAreWatched) {
  ch.after_period(0.0);  // nothing watched
  EXPECT_TRUE(sample().empty());
  watch({&b, &a}, 7);
  ch.after_period(0.0002);  // the list is taken after this period's sample
  EXPECT_TRUE(sample().empty());
  ch.after_period(0.0004);
  const auto s = sample();
  ASSERT_EQ(s.size(), kSampleHeaderWords + 2);
  EXPECT_EQ(s[0], 2u);  // the third period
  EXPECT_EQ(from_bits(s[1]), 0.0004);
  EXPECT_EQ(s[2], 7u);
  EXPECT_EQ(from_bits(s[3]), -2.0);
  EXPECT_EQ(from_bits(s[4]), 1.5);
  EXPECT_EQ(ch.periods.load(), 3u);
  EXPECT_EQ(from_bits(ch.time_bits.load()), 0.0004);
}

TEST_F(ChannelTest, AWriteTakesEffectFromTheNextPeriodAndIsAnswered) {
  watch({&a}, 1);
  ch.after_period(0.0);
  set(41, &a, nullptr, 8.25);
  ch.after_period(0.0002);  // period 1 still samples the old value
  ch.after_period(0.0004);
  const auto s1 = sample();
  EXPECT_EQ(s1[0], 1u);
  EXPECT_EQ(from_bits(s1[3]), 1.5);
  const auto s2 = sample();
  EXPECT_EQ(s2[0], 2u);
  EXPECT_EQ(from_bits(s2[3]), 8.25);
  Answer ans{};
  ASSERT_TRUE(ch.answers.pop(ans));
  EXPECT_EQ(ans.request, 41u);
  EXPECT_EQ(ans.value, 8.25);
  EXPECT_EQ(ans.after_period, 1u);
  EXPECT_FALSE(ch.answers.pop(ans));
}

// A module with a sub-step loop samples after its outer pass: the values
// its recording blocks saw, not those the sub-steps leave.
TEST_F(ChannelTest, AModuleSampleIsTakenWhereTheModuleSaysAndOncePerPeriod) {
  watch({&a}, 1);
  ch.after_period(0.0);
  EXPECT_FALSE(ch.sampled_by_module.load());
  ch.sample(0.0002);
  a = 99;  // the sub-step loop rewrites the signal
  ch.sample(0.0002);  // a second call in the same period takes nothing
  ch.after_period(0.0002);
  EXPECT_TRUE(ch.sampled_by_module.load());
  const auto s1 = sample();
  EXPECT_EQ(s1[0], 1u);
  EXPECT_EQ(from_bits(s1[1]), 0.0002);
  EXPECT_EQ(from_bits(s1[3]), 1.5);
  EXPECT_TRUE(sample().empty());
  a = 7;
  ch.after_period(0.0004);  // a period without the call is sampled at its end
  const auto s2 = sample();
  EXPECT_EQ(s2[0], 2u);
  EXPECT_EQ(from_bits(s2[3]), 7.0);
}

TEST_F(ChannelTest, IntegerWriteAnswersTheStoredInt) {
  set(5, nullptr, &mode, -12.0);
  ch.after_period(0.0);
  EXPECT_EQ(mode, -12);
  Answer ans{};
  ASSERT_TRUE(ch.answers.pop(ans));
  EXPECT_EQ(ans.value, -12.0);
}

TEST_F(ChannelTest, ABurstOfWritesSpreadsOverPeriods) {
  for (int i = 0; i < kCommandsPerPeriod + 2; ++i) set(static_cast<std::uint64_t>(i), &a, nullptr, i);
  ch.after_period(0.0);
  Answer ans{};
  int answered = 0;
  while (ch.answers.pop(ans)) ++answered;
  EXPECT_EQ(answered, kCommandsPerPeriod);
  EXPECT_EQ(a, kCommandsPerPeriod - 1);
  ch.after_period(0.0002);
  while (ch.answers.pop(ans)) {
    ++answered;
    EXPECT_EQ(ans.after_period, 1u);
  }
  EXPECT_EQ(answered, kCommandsPerPeriod + 2);
  EXPECT_EQ(a, kCommandsPerPeriod + 1);
}

TEST_F(ChannelTest, DroppedSamplesAreTheOldestAndCounted) {
  watch({&a}, 1);
  ch.after_period(0.0);  // takes the list
  const std::uint64_t extra = 10;
  for (std::uint64_t k = 1; k <= orvel::monitor::kRingSlots + extra; ++k) ch.after_period(0.0);
  EXPECT_EQ(ch.samples.dropped(), extra);
  EXPECT_EQ(sample()[0], 1 + extra);  // the first period sampled was number 1
}

}  // namespace
