// The pacer driven by a clock of the test: every deadline, sleep and
// duration is known exactly, so the grid, the overrun rule and the report's
// figures are checked against values worked out by hand or by a second,
// plain computation (sorting) instead of the pacer's own arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "pacer.hpp"

namespace {

using orvel::realtime::Clock;
using orvel::realtime::Histogram;
using orvel::realtime::Nanoseconds;
using orvel::realtime::Pacer;

constexpr Nanoseconds kOrigin = 5'000'000'000'123;  // any reading of a monotonic clock
constexpr Nanoseconds kUs = 1000;

// A clock that moves only when the pacer sleeps or the test works. A sleep
// to a deadline still ahead wakes `wake_late` after it; one to a deadline
// already past returns at once, as clock_nanosleep does.
class ScriptedClock final : public Clock {
 public:
  Nanoseconds t = kOrigin;
  Nanoseconds wake_late = 0;
  bool interrupted = false;  // a stop request breaks every sleep
  std::vector<Nanoseconds> asked;
  std::vector<Nanoseconds> asked_at;

  Nanoseconds now() override { return t; }
  void sleep_until(Nanoseconds deadline) override {
    asked.push_back(deadline);
    asked_at.push_back(t);
    if (interrupted) return;
    if (t < deadline) t = deadline + wake_late;
  }
};

// One period: wait for it, then work for `work`.
void period(Pacer& p, ScriptedClock& c, Nanoseconds work) {
  ASSERT_TRUE(p.wait_next());
  c.t += work;
  p.work_done();
}

TEST(Pacer, PeriodsStartOnTheGridFromOnePeriodAfterStart) {
  ScriptedClock c;
  c.wake_late = 7 * kUs;  // a late wake-up never shifts the later deadlines
  Pacer p(c, 0.0002, 0);
  p.start();
  for (int k = 0; k < 5; ++k) period(p, c, 30 * kUs);
  const std::vector<Nanoseconds> expected = {kOrigin + 200 * kUs, kOrigin + 400 * kUs,
                                             kOrigin + 600 * kUs, kOrigin + 800 * kUs,
                                             kOrigin + 1000 * kUs};
  EXPECT_EQ(c.asked, expected);
  EXPECT_EQ(p.periods(), 5u);
  EXPECT_EQ(p.overruns(), 0u);
  EXPECT_EQ(p.report(),
            "real-time: periods=5 overruns=0 skipped=0 latency_us=7.0/7.0/7.0/7.0 "
            "compute_us=30.0/30.0/30.0/30.0");
}

struct DriftCase {
  double tsamp;
  // Exact deadline offset of slot k from the first deadline, in integers.
  Nanoseconds (*offset)(std::int64_t k);
};
class NoDrift : public ::testing::TestWithParam<DriftCase> {};

// A million periods with late wake-ups and some work: every deadline is the
// first one plus k * Tsamp rounded once, never a sum of rounded periods.
TEST_P(NoDrift, OverAMillionPeriods) {
  ScriptedClock c;
  c.wake_late = 3 * kUs;
  c.asked.reserve(1'000'001);
  c.asked_at.reserve(1'000'001);
  Pacer p(c, GetParam().tsamp, 0);
  p.start();
  const Nanoseconds first = c.t + GetParam().offset(1);
  for (int k = 0; k < 1'000'000; ++k) period(p, c, 20 * kUs);
  ASSERT_EQ(c.asked.size(), 1'000'000u);
  for (std::int64_t k = 0; k < 1'000'000; ++k)
    ASSERT_EQ(c.asked[static_cast<std::size_t>(k)], first + GetParam().offset(k)) << "period " << k;
  EXPECT_EQ(p.overruns(), 0u);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, NoDrift,
    ::testing::Values(DriftCase{0.0002, [](std::int64_t k) { return k * 200'000; }},
                      // 1/3 ms: k * 10^6 / 3 ns rounded to nearest; a period rounded to
                      // 333333 ns would be a millisecond off after 3 million periods.
                      DriftCase{1.0 / 3000,
                                [](std::int64_t k) { return (k * 1'000'000 + 1) / 3; }}));

struct OverrunCase {
  Nanoseconds wake_late;  // of the period that overruns
  Nanoseconds work;       // of the period that overruns
  std::uint64_t overruns;
  std::uint64_t skipped;
  std::uint64_t next_slot;  // where the period after it starts
};
void PrintTo(const OverrunCase& c, std::ostream* os) {
  *os << "late " << c.wake_late << " ns, work " << c.work << " ns";
}
class Overrun : public ::testing::TestWithParam<OverrunCase> {};

// Period 3 (deadline at slot 3) takes long; Tsamp = 200 us. Its work ends
// at 600 us + late + work after the first deadline; slot k's deadline is at
// 200 k us. The next period starts at the first deadline not yet past.
TEST_P(Overrun, CountsOverrunsAndSkippedDeadlinesAndKeepsTheGrid) {
  const auto oc = GetParam();
  ScriptedClock c;
  Pacer p(c, 0.0002, 0);
  p.start();
  const Nanoseconds first = c.t + 200 * kUs;
  for (int k = 0; k < 3; ++k) period(p, c, 50 * kUs);
  c.wake_late = oc.wake_late;
  period(p, c, oc.work);
  c.wake_late = 0;
  EXPECT_EQ(p.overruns(), oc.overruns);
  EXPECT_EQ(p.skipped(), oc.skipped);
  EXPECT_EQ(p.next_slot(), oc.next_slot);
  period(p, c, 50 * kUs);
  EXPECT_EQ(c.asked.back(), first + static_cast<Nanoseconds>(oc.next_slot) * 200 * kUs);
  EXPECT_EQ(p.latency().max(), oc.wake_late / 100);  // the next period starts on time
}
INSTANTIATE_TEST_SUITE_P(
    Cases, Overrun,
    ::testing::Values(OverrunCase{0, 150 * kUs, 0, 0, 4},
                      OverrunCase{0, 200 * kUs, 0, 0, 4},  // ends on the next deadline: on time
                      OverrunCase{0, 200 * kUs + 1, 1, 1, 5},
                      OverrunCase{120 * kUs, 90 * kUs, 1, 1, 5},  // late start plus work
                      OverrunCase{0, 1000 * kUs, 1, 4, 8},        // ends on slot 8's deadline
                      OverrunCase{0, 1001 * kUs, 1, 5, 9},
                      // a 10 s stall: 50000 deadlines passed, found without stepping
                      OverrunCase{0, 10'000'000 * kUs + 1, 1, 50'000, 50'004}));

// A block that spins 1 ms every 10th period: no period after an overrun is
// started late to make up for the lost ones. Every sleep asks for a deadline
// still ahead and every period starts on time.
TEST(Pacer, NoCatchUpBurstAfterOverruns) {
  ScriptedClock c;
  Pacer p(c, 0.0002, 0);
  p.start();
  for (int k = 1; k <= 100; ++k) period(p, c, k % 10 == 0 ? 1010 * kUs : 10 * kUs);
  for (std::size_t i = 0; i < c.asked.size(); ++i)
    EXPECT_GT(c.asked[i], c.asked_at[i]) << "sleep " << i;
  EXPECT_EQ(p.latency().max(), 0);
  EXPECT_EQ(p.periods(), 100u);
  EXPECT_EQ(p.overruns(), 10u);
  // Each spin starts on a deadline and ends 1.01 ms later, past 5 more
  // deadlines: the next period starts on the 6th.
  EXPECT_EQ(p.skipped(), 50u);
  // 150 slots for 100 periods and 50 skips; the last 5 skips follow the last
  // period, which started at slot 144.
  EXPECT_EQ(c.asked.back(), kOrigin + 200 * kUs + 144 * 200 * kUs);
}

TEST(Pacer, AStopDuringTheSleepEndsTheWaitWithoutAPeriod) {
  ScriptedClock c;
  Pacer p(c, 0.0002, 4);
  p.start();
  period(p, c, 10 * kUs);
  c.interrupted = true;
  EXPECT_FALSE(p.wait_next());
  EXPECT_EQ(p.periods(), 1u);
  EXPECT_EQ(p.latency().count(), 1u);
}

// Second implementation: sort, take the nearest rank, round to 0.1 us.
std::int64_t nearest_rank_ticks(std::vector<Nanoseconds> v, int percent) {
  std::sort(v.begin(), v.end());
  const std::size_t rank = std::max<std::size_t>(1, (percent * v.size() + 99) / 100);
  return (v[rank - 1] + 50) / 100;
}

TEST(Histogram, PercentilesMatchSortingRandomDurations) {
  std::mt19937_64 random(2024);
  std::lognormal_distribution<double> spread(9.0, 0.8);  // around 8 us, long tail
  for (const std::size_t n : {1u, 2u, 3u, 99u, 100u, 101u, 12345u}) {
    Histogram h;
    std::vector<Nanoseconds> v;
    for (std::size_t i = 0; i < n; ++i) {
      v.push_back(static_cast<Nanoseconds>(spread(random)));
      h.add(v.back());
    }
    EXPECT_EQ(h.count(), n);
    EXPECT_EQ(h.min(), (*std::min_element(v.begin(), v.end()) + 50) / 100) << n;
    EXPECT_EQ(h.max(), (*std::max_element(v.begin(), v.end()) + 50) / 100) << n;
    EXPECT_EQ(h.percentile(50), nearest_rank_ticks(v, 50)) << n;
    EXPECT_EQ(h.percentile(99), nearest_rank_ticks(v, 99)) << n;
  }
}

TEST(Histogram, HandWorkedCasesAndTheLongTail) {
  Histogram empty;
  EXPECT_EQ(empty.percentile(99), 0);
  EXPECT_EQ(empty.max(), 0);

  Histogram h;  // 1, 2, ..., 100 us
  for (int us = 100; us >= 1; --us) h.add(us * kUs);
  EXPECT_EQ(h.percentile(50), 500);  // the 50th value: 50.0 us
  EXPECT_EQ(h.percentile(99), 990);

  // Durations of 10 ms and more share the last bin: a percentile among them
  // is the exact maximum, and shorter ones stay exact.
  Histogram tail;
  for (int i = 0; i < 97; ++i) tail.add(5 * kUs);
  tail.add(12'000 * kUs);
  tail.add(25'000 * kUs);
  tail.add(40'000'049);  // 40000.049 us rounds to 40000.0
  EXPECT_EQ(tail.percentile(50), 50);
  EXPECT_EQ(tail.percentile(99), 400'000);
  EXPECT_EQ(tail.max(), 400'000);

  Histogram rounding;  // to the nearest tenth; halves go up
  rounding.add(4049);
  rounding.add(4050);
  EXPECT_EQ(rounding.min(), 40);
  EXPECT_EQ(rounding.max(), 41);
}

// The report of a small scripted run, written out by hand: latencies 0, 2.5,
// 0, 0.04 us; compute 10, 250 (an overrun skipping one deadline), 3.25, 4 us.
TEST(Pacer, ReportLineText) {
  ScriptedClock c;
  Pacer p(c, 0.0002, 0);
  p.start();
  period(p, c, 10 * kUs);
  c.wake_late = 2500;
  period(p, c, 250 * kUs);
  c.wake_late = 0;
  period(p, c, 3250);
  c.wake_late = 40;
  period(p, c, 4 * kUs);
  EXPECT_EQ(p.report(),
            "real-time: periods=4 overruns=1 skipped=1 latency_us=0.0/0.0/2.5/2.5 "
            "compute_us=3.3/4.0/250.0/250.0");

  ScriptedClock idle;
  Pacer none(idle, 0.0002, 0);
  none.start();
  EXPECT_EQ(none.report(),
            "real-time: periods=0 overruns=0 skipped=0 latency_us=0.0/0.0/0.0/0.0 "
            "compute_us=0.0/0.0/0.0/0.0");
}

std::string timing_text(const Pacer& p, std::uint64_t* dropped) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* f = open_memstream(&text, &size);
  EXPECT_TRUE(p.write_timing(f, dropped));
  std::fclose(f);
  std::string s(text, size);
  std::free(text);
  return s;
}

TEST(Pacer, TimingRowsOnePerPeriodAndTheRingKeepsTheLatest) {
  auto run = [](std::size_t rows) {
    auto c = std::make_unique<ScriptedClock>();
    auto p = std::make_unique<Pacer>(*c, 0.0002, rows);
    p->start();
    for (int k = 0; k < 5; ++k) {
      c->wake_late = k * 1001;
      period(*p, *c, 10 * kUs + k);
    }
    return std::make_pair(std::move(c), std::move(p));
  };
  std::uint64_t dropped = 99;
  auto all = run(7);
  EXPECT_EQ(timing_text(*all.second, &dropped),
            "period,latency_us,compute_us\n"
            "0,0.000,10.000\n1,1.001,10.001\n2,2.002,10.002\n3,3.003,10.003\n4,4.004,10.004\n");
  EXPECT_EQ(dropped, 0u);
  auto ring = run(3);
  EXPECT_EQ(timing_text(*ring.second, &dropped),
            "period,latency_us,compute_us\n2,2.002,10.002\n3,3.003,10.003\n4,4.004,10.004\n");
  EXPECT_EQ(dropped, 2u);
}

}  // namespace
