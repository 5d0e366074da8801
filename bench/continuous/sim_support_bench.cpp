// Cost of one sub-step of the continuous-state blocks (both steppings) and of
// recorded rows, through their dispatchers as the simulation model calls
// them; beside the recorder, the row formatting it replaced, on the same
// values, so that one run gives the before/after ratio.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <filesystem>
#include <string>

#include "blocks.h"
#include "block_under_test.hpp"
#include "fake_services.hpp"

namespace {

using orvel_test::BlockUnderTest;

void BM_integral_step(benchmark::State& state, const char* stepping) {
  BlockUnderTest b({3}, {0}, {2e-5, 0}, {}, stepping);
  integral(FLAG_INIT, b.record());
  for (auto _ : state) {
    integral(FLAG_UPDATE, b.record());
    benchmark::DoNotOptimize(b.real_par(1));
  }
  integral(FLAG_END, b.record());
}
BENCHMARK_CAPTURE(BM_integral_step, cash_karp, "cash-karp");
BENCHMARK_CAPTURE(BM_integral_step, exact, "exact");

void BM_css_step(benchmark::State& state, const char* stepping) {
  BlockUnderTest b({12}, {0}, {2e-5, -718.75, 100, 46.87499999999999, 0, 0},
                   {1, 1, 1, 1, 2, 3, 4, 5}, stepping);
  css(FLAG_INIT, b.record());
  for (auto _ : state) {
    css(FLAG_UPDATE, b.record());
    benchmark::DoNotOptimize(b.real_par(5));
  }
  css(FLAG_END, b.record());
}
BENCHMARK_CAPTURE(BM_css_step, cash_karp, "cash-karp");
BENCHMARK_CAPTURE(BM_css_step, exact, "exact");

void BM_css_output(benchmark::State& state) {
  BlockUnderTest b({12}, {0}, {2e-5, -718.75, 100, 46.87499999999999, 0, 0.125},
                   {1, 1, 1, 1, 2, 3, 4, 5});
  for (auto _ : state) {
    css(FLAG_OUTPUT, b.record());
    benchmark::DoNotOptimize(b.output(0));
  }
}
BENCHMARK(BM_css_output);

// A scratch working directory whose record files lead to /dev/null: the
// formatting and buffering are measured, the disk is not.
class RecordsToNowhere {
 public:
  explicit RecordsToNowhere(std::initializer_list<const char*> files)
      : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvel-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    for (const char* name : files) std::filesystem::create_symlink("/dev/null", dir_ / name);
    std::filesystem::current_path(dir_);
  }
  ~RecordsToNowhere() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }

 private:
  std::filesystem::path previous_, dir_;
};

// What the simulation's three recorders see in 4096 periods: the model time,
// plot1 (the q-current reference, constant, and the speed sample, which moves
// in steps of 1/4096), plot2 (three duty ratios, new every period), plot3
// (the q-voltage demand, new every period).
struct Period {
  double t, reference, speed, duty[3], voltage;
};
const std::vector<Period>& periods() {
  static const std::vector<Period> table = [] {
    std::vector<Period> p(4096);
    double t = 0;
    for (std::size_t k = 0; k < p.size(); ++k) {
      const double angle = 0.0471 * static_cast<double>(k);
      p[k].t = t;
      p[k].reference = 0.1220703125;
      p[k].speed = std::trunc(0.37 * static_cast<double>(k)) * 8 / 32768;
      for (int leg = 0; leg < 3; ++leg)
        p[k].duty[leg] = (1024 * 0.7 * std::sin(angle - 2.0943951023931953 * leg) + 1024) / 2048;
      p[k].voltage = 3.3 * std::sin(0.5 * angle) * 0.91;
      t += 0.0002;
    }
    return p;
  }();
  return table;
}

// The row formatting toFile had before text was reused: every field through
// std::to_chars, rows collected in a 64 KiB buffer written out when full.
class FormerRecording {
 public:
  explicit FormerRecording(const char* path) : fd_(::open(path, O_WRONLY | O_TRUNC)), buffer_(64 * 1024) {
    if (fd_ < 0) std::abort();
  }
  ~FormerRecording() {
    flush();
    ::close(fd_);
  }
  template <std::size_t N>
  void row(double t, const std::array<double, N>& values) {
    if (buffer_.size() - used_ < 32 * (N + 1)) flush();
    char* p = buffer_.data() + used_;
    char* const end = buffer_.data() + buffer_.size();
    p = std::to_chars(p, end, t, std::chars_format::general).ptr;
    for (double v : values) {
      *p++ = ',';
      p = std::to_chars(p, end, v, std::chars_format::general).ptr;
    }
    *p++ = '\n';
    used_ = static_cast<std::size_t>(p - buffer_.data());
  }

 private:
  void flush() {
    if (used_ > 0 && ::write(fd_, buffer_.data(), used_) < 0) std::abort();
    used_ = 0;
  }
  int fd_;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
};

// One row of three duty ratios per iteration, a lone recorder: nothing to
// reuse but nothing either (the time is new in every row, so are the values).
void BM_toFile_row_before(benchmark::State& state) {
  RecordsToNowhere records({"row.csv"});
  FormerRecording r("row.csv");
  const auto& p = periods();
  std::size_t k = 0;
  for (auto _ : state) {
    r.row(p[k].t, std::array<double, 3>{p[k].duty[0], p[k].duty[1], p[k].duty[2]});
    k = (k + 1) % p.size();
  }
  state.SetItemsProcessed(state.iterations());  // rows
}
BENCHMARK(BM_toFile_row_before);

void BM_toFile_row(benchmark::State& state) {
  RecordsToNowhere records({"row.csv"});
  BlockUnderTest b({0, 0, 0}, {}, {}, {}, "row");
  toFile(FLAG_INIT, b.record());
  const auto& p = periods();
  std::size_t k = 0;
  for (auto _ : state) {
    orvel_test::set_run_time(p[k].t);
    for (int leg = 0; leg < 3; ++leg) b.input(leg) = p[k].duty[leg];
    toFile(FLAG_OUTPUT, b.record());
    k = (k + 1) % p.size();
  }
  toFile(FLAG_END, b.record());
  state.SetItemsProcessed(state.iterations());  // rows
}
BENCHMARK(BM_toFile_row);

// The simulation's three recorders in one period (three rows).
void BM_toFile_period_before(benchmark::State& state) {
  RecordsToNowhere records({"plot1.csv", "plot2.csv", "plot3.csv"});
  FormerRecording plot3("plot3.csv"), plot1("plot1.csv"), plot2("plot2.csv");
  const auto& p = periods();
  std::size_t k = 0;
  for (auto _ : state) {
    const Period& q = p[k];
    plot3.row(q.t, std::array<double, 1>{q.voltage});
    plot1.row(q.t, std::array<double, 2>{q.reference, q.speed});
    plot2.row(q.t, std::array<double, 3>{q.duty[0], q.duty[1], q.duty[2]});
    k = (k + 1) % p.size();
  }
  state.SetItemsProcessed(state.iterations());  // periods
}
BENCHMARK(BM_toFile_period_before);

void BM_toFile_period(benchmark::State& state) {
  RecordsToNowhere records({"plot1.csv", "plot2.csv", "plot3.csv"});
  BlockUnderTest plot3({0}, {}, {}, {}, "plot3"), plot1({0, 0}, {}, {}, {}, "plot1"),
      plot2({0, 0, 0}, {}, {}, {}, "plot2");
  for (BlockUnderTest* b : {&plot3, &plot1, &plot2}) toFile(FLAG_INIT, b->record());
  const auto& p = periods();
  std::size_t k = 0;
  for (auto _ : state) {
    const Period& q = p[k];
    orvel_test::set_run_time(q.t);
    plot3.input(0) = q.voltage;
    toFile(FLAG_OUTPUT, plot3.record());
    plot1.input(0) = q.reference;
    plot1.input(1) = q.speed;
    toFile(FLAG_OUTPUT, plot1.record());
    for (int leg = 0; leg < 3; ++leg) plot2.input(leg) = q.duty[leg];
    toFile(FLAG_OUTPUT, plot2.record());
    k = (k + 1) % p.size();
  }
  for (BlockUnderTest* b : {&plot3, &plot1, &plot2}) toFile(FLAG_END, b->record());
  state.SetItemsProcessed(state.iterations());  // periods
}
BENCHMARK(BM_toFile_period);

}  // namespace
