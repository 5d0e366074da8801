// Cost of recorded rows through the recorder's dispatcher, before and after
// its text was reused, on the same values in one run: a lone row whose
// values all change, and the three rows of one period of the current-loop
// simulation.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "blocks.h"
#include "block_under_test.hpp"
#include "fake_services.hpp"

namespace orvel_bench {
void former_toFile(int flag, python_block* block);
}

namespace {

using orvel_test::BlockUnderTest;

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

// One row of three duty ratios per call, a lone recorder: nothing to reuse
// (the time is new in every row, so are the values), so this shows what the
// reuse costs when it never pays.
void BM_toFile_row(benchmark::State& state, void (*recorder)(int, python_block*)) {
  RecordsToNowhere records({"row.csv"});
  BlockUnderTest b({0, 0, 0}, {}, {}, {}, "row");
  recorder(FLAG_INIT, b.record());
  const auto& p = periods();
  std::size_t k = 0;
  for (auto _ : state) {
    orvel_test::set_run_time(p[k].t);
    for (int leg = 0; leg < 3; ++leg) b.input(leg) = p[k].duty[leg];
    recorder(FLAG_OUTPUT, b.record());
    k = (k + 1) % p.size();
  }
  recorder(FLAG_END, b.record());
  state.SetItemsProcessed(state.iterations());  // rows
}
BENCHMARK_CAPTURE(BM_toFile_row, before, orvel_bench::former_toFile);
BENCHMARK_CAPTURE(BM_toFile_row, after, toFile);

// The simulation's three recorders in one period (three rows), in the
// model's order: plot3, plot1, plot2.
void BM_toFile_period(benchmark::State& state, void (*recorder)(int, python_block*)) {
  RecordsToNowhere records({"plot1.csv", "plot2.csv", "plot3.csv"});
  BlockUnderTest plot3({0}, {}, {}, {}, "plot3"), plot1({0, 0}, {}, {}, {}, "plot1"),
      plot2({0, 0, 0}, {}, {}, {}, "plot2");
  for (BlockUnderTest* b : {&plot3, &plot1, &plot2}) recorder(FLAG_INIT, b->record());
  const auto& p = periods();
  std::size_t k = 0;
  for (auto _ : state) {
    const Period& q = p[k];
    orvel_test::set_run_time(q.t);
    plot3.input(0) = q.voltage;
    recorder(FLAG_OUTPUT, plot3.record());
    plot1.input(0) = q.reference;
    plot1.input(1) = q.speed;
    recorder(FLAG_OUTPUT, plot1.record());
    for (int leg = 0; leg < 3; ++leg) plot2.input(leg) = q.duty[leg];
    recorder(FLAG_OUTPUT, plot2.record());
    k = (k + 1) % p.size();
  }
  for (BlockUnderTest* b : {&plot3, &plot1, &plot2}) recorder(FLAG_END, b->record());
  state.SetItemsProcessed(state.iterations());  // periods
}
BENCHMARK_CAPTURE(BM_toFile_period, before, orvel_bench::former_toFile);
BENCHMARK_CAPTURE(BM_toFile_period, after, toFile);

}  // namespace
