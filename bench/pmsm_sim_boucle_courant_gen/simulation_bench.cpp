// Periods per second of the whole current-loop simulation, side by side for
// the two steppings of the continuous blocks (the exact step, the default,
// and the Cash-Karp stepping of earlier releases), with the recordings on and
// off, and as the program was before (Cash-Karp and the former recorder);
// beside it the cost of the ODE steps one period makes (2 integrators and 3
// state-space blocks, 10 sub-steps each). One run gives the speed-up, the ODE
// share and the recorders' share of a period.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "blocks.h"
#include "block_under_test.hpp"
#include "fake_services.hpp"

extern "C" {
extern python_block block_pmsm_sim_boucle_courant[];
double pmsm_sim_boucle_courant_get_tsamp(void);
void pmsm_sim_boucle_courant_init(void);
void pmsm_sim_boucle_courant_isr(double t);
void pmsm_sim_boucle_courant_end(void);
}

namespace orvel_bench {
void former_toFile(int flag, python_block* block);
}

namespace {

// The recorders write into a scratch directory whose record files lead to
// /dev/null: the formatting and buffering are measured, the disk is not.
class RecordsToNowhere {
 public:
  RecordsToNowhere() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvel-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    for (const char* name : {"plot1.csv", "plot2.csv", "plot3.csv"})
      std::filesystem::create_symlink("/dev/null", dir_ / name);
    std::filesystem::current_path(dir_);
  }
  ~RecordsToNowhere() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }

 private:
  std::filesystem::path previous_, dir_;
};

// The module's continuous blocks (19, 20: integral; 21..23: css) set up again
// with the stepping named in their text parameter, as a diagram choosing it
// per block would have them.
void choose_stepping(const char* stepping) {
  for (int n = 19; n <= 23; ++n) {
    python_block* b = &block_pmsm_sim_boucle_courant[n];
    void (*dispatch)(int, python_block*) = n <= 20 ? integral : css;
    dispatch(FLAG_END, b);
    b->str = const_cast<char*>(stepping);
    dispatch(FLAG_INIT, b);
  }
}

enum class Recorder { current, none, former };

void BM_SimulationPeriod(benchmark::State& state, const char* stepping, Recorder recorder) {
  RecordsToNowhere records;
  const double tsamp = pmsm_sim_boucle_courant_get_tsamp();
  double T = 0;
  orvel_test::set_run_time(T);
  pmsm_sim_boucle_courant_init();
  choose_stepping(stepping);
  // A recorder without its file records nothing: the period without rows.
  // The former recorder takes copies of the three records (same inputs, same
  // names), called after the period: the cost is the same, three rows of the
  // same widths.
  python_block* const recorders = &block_pmsm_sim_boucle_courant[84];
  python_block former[3] = {recorders[0], recorders[1], recorders[2]};
  if (recorder != Recorder::current)
    for (int n = 0; n < 3; ++n) toFile(FLAG_END, &recorders[n]);
  if (recorder == Recorder::former)
    for (python_block& b : former) {
      b.ptrPar = nullptr;
      orvel_bench::former_toFile(FLAG_INIT, &b);
    }
  for (auto _ : state) {
    pmsm_sim_boucle_courant_isr(T);
    if (recorder == Recorder::former)
      for (python_block& b : former) orvel_bench::former_toFile(FLAG_OUTPUT, &b);
    T += tsamp;
    orvel_test::set_run_time(T);
  }
  if (recorder == Recorder::former)
    for (python_block& b : former) orvel_bench::former_toFile(FLAG_END, &b);
  pmsm_sim_boucle_courant_end();
  state.SetItemsProcessed(state.iterations());  // periods
}
BENCHMARK_CAPTURE(BM_SimulationPeriod, before_cash_karp_former_recorder, "cash-karp", Recorder::former);
BENCHMARK_CAPTURE(BM_SimulationPeriod, cash_karp_recording, "cash-karp", Recorder::current);
BENCHMARK_CAPTURE(BM_SimulationPeriod, exact_recording, "exact", Recorder::current);
BENCHMARK_CAPTURE(BM_SimulationPeriod, cash_karp_no_recording, "cash-karp", Recorder::none);
BENCHMARK_CAPTURE(BM_SimulationPeriod, exact_no_recording, "exact", Recorder::none);

// The 50 flag-3 calls of one period, on lone blocks with the model's parameters.
void BM_OdeStepsOfOnePeriod(benchmark::State& state, const char* stepping) {
  using orvel_test::BlockUnderTest;
  BlockUnderTest speed({-1.5}, {0}, {2e-5, 0}, {}, stepping), angle({3}, {0}, {2e-5, 0}, {}, stepping);
  BlockUnderTest phases[3] = {
      {{1}, {0}, {2e-5, -718.75, 100, 46.87499999999999, 0, 0}, {1, 1, 1, 1, 2, 3, 4, 5}, stepping},
      {{-2}, {0}, {2e-5, -718.75, 100, 46.87499999999999, 0, 0}, {1, 1, 1, 1, 2, 3, 4, 5}, stepping},
      {{1}, {0}, {2e-5, -718.75, 100, 46.87499999999999, 0, 0}, {1, 1, 1, 1, 2, 3, 4, 5}, stepping}};
  integral(FLAG_INIT, speed.record());
  integral(FLAG_INIT, angle.record());
  for (auto& p : phases) css(FLAG_INIT, p.record());
  for (auto _ : state) {
    for (int k = 0; k < 10; ++k) {
      integral(FLAG_UPDATE, speed.record());
      integral(FLAG_UPDATE, angle.record());
      for (auto& p : phases) css(FLAG_UPDATE, p.record());
    }
    benchmark::ClobberMemory();
  }
  integral(FLAG_END, speed.record());
  integral(FLAG_END, angle.record());
  for (auto& p : phases) css(FLAG_END, p.record());
  state.SetItemsProcessed(state.iterations());  // periods
}
BENCHMARK_CAPTURE(BM_OdeStepsOfOnePeriod, cash_karp, "cash-karp");
BENCHMARK_CAPTURE(BM_OdeStepsOfOnePeriod, exact, "exact");

}  // namespace
