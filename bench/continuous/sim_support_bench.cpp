// Cost of one sub-step of the continuous-state blocks, in both steppings, and
// of their output, through their dispatchers as the simulation model calls them.
#include <benchmark/benchmark.h>

#include "blocks.h"
#include "block_under_test.hpp"
#include "fake_services.hpp"

namespace {

using orvel_test::BlockUnderTest;

// The stepping text reaches the block with its record, and FLAG_INIT runs before the first update.
// The value at real_par(1) starts at 0 and is not reset between iterations, so every update goes
// on from the one before.
void BM_integral_step(benchmark::State& state, const char* stepping) {
  BlockUnderTest b({3}, {0}, {2e-5, 0}, {}, stepping);
  integral(FLAG_INIT, b.record());
  for (auto _ : state) {
    integral(FLAG_UPDATE, b.record());
    benchmark::DoNotOptimize(b.real_par(1));
  }
  integral(FLAG_END, b.record());
}
// The second argument names the case in the report; the third is the text handed to the block.
BENCHMARK_CAPTURE(BM_integral_step, cash_karp, "cash-karp");
BENCHMARK_CAPTURE(BM_integral_step, exact, "exact");

// Same course as BM_integral_step, but the value watched is the last of six real parameters,
// real_par(5).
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

// Sends FLAG_OUTPUT alone, with no init, update or stepping text. The last real parameter is
// preset to 0.125, where BM_css_step starts it at 0.
void BM_css_output(benchmark::State& state) {
  BlockUnderTest b({12}, {0}, {2e-5, -718.75, 100, 46.87499999999999, 0, 0.125},
                   {1, 1, 1, 1, 2, 3, 4, 5});
  for (auto _ : state) {
    css(FLAG_OUTPUT, b.record());
    benchmark::DoNotOptimize(b.output(0));
  }
}
BENCHMARK(BM_css_output);

}  // namespace
