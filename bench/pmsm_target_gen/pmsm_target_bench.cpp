// Periods per second of the generated pmsm_target module next to the same
// period written out by hand (pmsm_target_fused.cpp). The module calls the
// blocks' laws on its signal variables; the ratio is what remains of the
// block table's cost: every signal stored, the constants read from their
// live parameters instead of folded.
#include <benchmark/benchmark.h>

#include "pmsm_target_fused.hpp"
#include "pyblock.h"

extern "C" {
extern python_block block_pmsm_target[56];
void pmsm_target_init(void);
void pmsm_target_isr(double t);
}

namespace {

void BM_BlockTable(benchmark::State& state) {
  pmsm_target_init();  // restarts the schedule; the regulators keep their state
  double t = 0;
  for (auto _ : state) {
    pmsm_target_isr(t);
    t = t + 0.0002;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["periods_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BlockTable);

void BM_HandFused(benchmark::State& state) {
  orvel_bench::FusedTarget s;
  orvel_bench::fused_init(s);
  for (auto _ : state) {
    orvel_bench::fused_period(s);
    benchmark::DoNotOptimize(s);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["periods_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HandFused);

}  // namespace
