// Pacing of the model loop on a fixed grid of absolute deadlines, with the
// figures of the timing report. Time comes from a Clock, so that tests drive
// the pacer with a clock of their own; the real one is CLOCK_MONOTONIC.
//
// Nothing called once per period allocates, locks, prints or sorts: the two
// histograms have a fixed size and the per-period rows sit in a ring reserved
// when the pacer is made.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace orvel::realtime {

using Nanoseconds = std::int64_t;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Nanoseconds now() = 0;
  // Sleeps until the clock reads `deadline` or later. May return early when
  // a stop is requested; the pacer then sees a time before the deadline.
  virtual void sleep_until(Nanoseconds deadline) = 0;
};

// Durations in tenths of a microsecond, rounded to the nearest tenth: the
// report's unit, so min <= median <= p99 <= max holds on the printed figures.
// Durations of 10 ms and more share the last bin; a percentile that falls
// there is given as the maximum, which is kept exactly.
class Histogram {
 public:
  static constexpr Nanoseconds kTickNs = 100;
  static constexpr std::size_t kBins = 100'000;

  void add(Nanoseconds duration);
  std::uint64_t count() const { return count_; }
  // In ticks of 0.1 us; 0 for an empty histogram.
  std::int64_t min() const { return count_ ? min_ : 0; }
  std::int64_t max() const { return count_ ? max_ : 0; }
  // Nearest rank: the smallest recorded value with at least `percent` % of
  // the values at or below it.
  std::int64_t percentile(int percent) const;

 private:
  std::array<std::uint64_t, kBins> bins_{};
  std::uint64_t count_ = 0;
  std::int64_t min_ = 0;
  std::int64_t max_ = 0;
};

// One row of the -T file. Nanoseconds, saturated at 2^32 - 1 (4.29 s).
struct TimingRow {
  std::uint32_t latency_ns;
  std::uint32_t compute_ns;
};

class Pacer {
 public:
  // `timing_rows` is the size of the ring of per-period rows (0: none kept);
  // the ring keeps the latest rows when a run has more periods.
  Pacer(Clock& clock, double tsamp_seconds, std::size_t timing_rows);

  // The first deadline is one sampling period from now.
  void start();
  // Sleeps until the next deadline; false when woken before it by a stop.
  bool wait_next();
  // The current period's work has ended: compute time, overrun, next slot.
  void work_done();

  // Deadline of grid slot k: start + k * Tsamp, rounded to the nanosecond
  // from the exact product, so rounding never accumulates.
  Nanoseconds deadline(std::uint64_t k) const;
  std::uint64_t next_slot() const { return slot_; }

  std::uint64_t periods() const { return periods_; }
  std::uint64_t overruns() const { return overruns_; }
  std::uint64_t skipped() const { return skipped_; }
  const Histogram& latency() const { return latency_; }
  const Histogram& compute() const { return compute_; }

  // The report line, without its newline.
  std::string report() const;
  // Writes "period,latency_us,compute_us" and the kept rows; false on a
  // write error. `dropped` is set to the number of early rows not kept.
  bool write_timing(std::FILE* out, std::uint64_t* dropped) const;

 private:
  Clock& clock_;
  double period_ns_;
  Nanoseconds start_ = 0;
  std::uint64_t slot_ = 0;
  Nanoseconds period_start_ = 0;
  std::uint64_t periods_ = 0;
  std::uint64_t overruns_ = 0;
  std::uint64_t skipped_ = 0;
  Histogram latency_;
  Histogram compute_;
  std::vector<TimingRow> rows_;
};

// Figures in ticks of 0.1 us as the report prints them ("12.3").
std::string format_ticks(std::int64_t ticks);

}  // namespace orvel::realtime
