/*
 * Runs a loop on a grid of absolute deadlines and gathers its timing figures. After start(), each
 * period is a wait_next() that returns true followed by one work_done(): the first stamps the
 * wake-up and records latency, the second records compute time, counts the period and picks the
 * next slot. Both fill the same ring row, found from the period count. Late work moves the slot
 * forward along the grid and never shifts the grid itself.
 */
#include "pacer.hpp"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <limits>

namespace orvel::realtime {

namespace {

std::int64_t to_ticks(Nanoseconds d) {
  if (d < 0) d = 0;  // a clock never runs backwards; a seam might
  // Adding half a tick rounds to the nearest: 149 ns gives 1 tick, 150 ns gives 2.
  return (d + Histogram::kTickNs / 2) / Histogram::kTickNs;
}

std::uint32_t saturated(Nanoseconds d) {
  if (d < 0) return 0;
  constexpr Nanoseconds top = std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(std::min(d, top));
}

}  // namespace

void Histogram::add(Nanoseconds duration) {
  const std::int64_t t = to_ticks(duration);
  // Only the bin is clipped; the minimum and maximum below use the full tick count.
  const std::size_t bin = std::min(static_cast<std::size_t>(t), kBins - 1);
  ++bins_[bin];
  if (count_ == 0 || t < min_) min_ = t;
  if (count_ == 0 || t > max_) max_ = t;
  ++count_;
}

// With 250 values, the 99th percentile has rank (99 * 250 + 99) / 100 = 248, the ceiling of 247.5.
std::int64_t Histogram::percentile(int percent) const {
  if (count_ == 0) return 0;
  // rank = ceil(percent * count / 100), at least 1
  const std::uint64_t rank =
      std::max<std::uint64_t>(1, (static_cast<std::uint64_t>(percent) * count_ + 99) / 100);
  std::uint64_t seen = 0;
  for (std::size_t bin = 0; bin < kBins - 1; ++bin) {
    seen += bins_[bin];
    if (seen >= rank) return static_cast<std::int64_t>(bin);
  }
  return max_;  // the rank falls among the long durations of the last bin
}

Pacer::Pacer(Clock& clock, double tsamp_seconds, std::size_t timing_rows)
    : clock_(clock), period_ns_(tsamp_seconds * 1e9), rows_(timing_rows) {}

void Pacer::start() {
  start_ = clock_.now() + std::llround(period_ns_);
  slot_ = 0;
}

Nanoseconds Pacer::deadline(std::uint64_t k) const {
  return start_ + std::llround(static_cast<double>(k) * period_ns_);
}

bool Pacer::wait_next() {
  const Nanoseconds due = deadline(slot_);
  clock_.sleep_until(due);
  const Nanoseconds woke = clock_.now();
  // An early wake records nothing and leaves the slot and period count alone.
  if (woke < due) return false;
  period_start_ = woke;
  latency_.add(woke - due);
  if (!rows_.empty()) rows_[periods_ % rows_.size()].latency_ns = saturated(woke - due);
  return true;
}

void Pacer::work_done() {
  const Nanoseconds done = clock_.now();
  compute_.add(done - period_start_);
  if (!rows_.empty()) rows_[periods_ % rows_.size()].compute_ns = saturated(done - period_start_);
  ++periods_;
  const std::uint64_t next = slot_ + 1;
  // Finishing exactly on the next deadline is still on time.
  if (done <= deadline(next)) {
    slot_ = next;
    return;
  }
  ++overruns_;
  // The first slot whose deadline is not yet past, found from the elapsed
  // time rather than by stepping, so that a long stall costs no loop.
  auto first_ahead = static_cast<std::uint64_t>(
      std::max(0.0, std::floor(static_cast<double>(done - start_) / period_ns_)));
  // The estimate may be off by rounding, so the two loops settle it against deadline() itself.
  // With a 1 ms period, work of slot 0 ending at 3.4 ms gives 3, raised to 4; slots 1 to 3 count
  // as skipped.
  first_ahead = std::max(first_ahead, next);
  while (deadline(first_ahead) < done) ++first_ahead;
  while (first_ahead > next && deadline(first_ahead - 1) >= done) --first_ahead;
  skipped_ += first_ahead - next;
  slot_ = first_ahead;
}

std::string format_ticks(std::int64_t ticks) {
  char text[32];
  std::snprintf(text, sizeof text, "%" PRId64 ".%" PRId64, ticks / 10, ticks % 10);
  return text;
}

std::string Pacer::report() const {
  auto figures = [](const Histogram& h) {
    return format_ticks(h.min()) + '/' + format_ticks(h.percentile(50)) + '/' +
           format_ticks(h.percentile(99)) + '/' + format_ticks(h.max());
  };
  char counts[96];
  std::snprintf(counts, sizeof counts, "periods=%" PRIu64 " overruns=%" PRIu64 " skipped=%" PRIu64,
                periods_, overruns_, skipped_);
  return std::string("real-time: ") + counts + " latency_us=" + figures(latency_) +
         " compute_us=" + figures(compute_);
}

bool Pacer::write_timing(std::FILE* out, std::uint64_t* dropped) const {
  // After 10 periods with 4 rows, 4 are kept and the first is period 6, found at row 6 % 4 = 2.
  const std::uint64_t kept = std::min<std::uint64_t>(periods_, rows_.size());
  const std::uint64_t first = periods_ - kept;
  *dropped = first;
  bool ok = std::fputs("period,latency_us,compute_us\n", out) >= 0;
  for (std::uint64_t k = first; k < periods_ && ok; ++k) {
    const TimingRow& r = rows_[k % rows_.size()];
    // Padding the remainder to three digits keeps 12005 ns as 12.005.
    ok = std::fprintf(out, "%" PRIu64 ",%" PRIu32 ".%03" PRIu32 ",%" PRIu32 ".%03" PRIu32 "\n", k,
                      r.latency_ns / 1000, r.latency_ns % 1000, r.compute_ns / 1000,
                      r.compute_ns % 1000) > 0;
  }
  return ok;
}

}  // namespace orvel::realtime
