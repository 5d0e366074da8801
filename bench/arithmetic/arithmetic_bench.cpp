// Per-call cost of the arithmetic blocks and the gain-matrix block, through
// their dispatchers, as a model period calls them.
#include <benchmark/benchmark.h>

#include "blocks.h"
#include "block_under_test.hpp"

namespace {

using orvel_test::BlockUnderTest;

// Times one FLAG_OUTPUT call per iteration through the block's function pointer. The record is
// built by the caller, outside the loop, and no FLAG_INIT or FLAG_END is sent. ClobberMemory makes
// the compiler treat all reachable memory as used, which covers the outputs after the first.
void run_output(benchmark::State& state, void (*block)(int, python_block*), BlockUnderTest& b) {
  for (auto _ : state) {
    block(FLAG_OUTPUT, b.record());
    benchmark::DoNotOptimize(b.output(0));
    benchmark::ClobberMemory();
  }
}

void BM_constant(benchmark::State& s) { BlockUnderTest b({}, {0}, {1024}); run_output(s, constant, b); }
void BM_Div(benchmark::State& s) { BlockUnderTest b({6, 3}, {0}); run_output(s, Div, b); }
// A divisor of 0 is timed apart from the ordinary 6 and 3, and the output starts at 7 instead of
// 0.
void BM_Div_zero_divisor(benchmark::State& s) { BlockUnderTest b({5, 0}, {7}); run_output(s, Div, b); }
void BM_prod2(benchmark::State& s) { BlockUnderTest b({0.5, 1024}, {0}); run_output(s, prod, b); }
void BM_soustraction(benchmark::State& s) { BlockUnderTest b({3, 5}, {0}); run_output(s, soustraction, b); }
void BM_addition(benchmark::State& s) { BlockUnderTest b({3, 5}, {0}); run_output(s, addition, b); }
// Six inputs give three outputs.
void BM_mult_prod_function(benchmark::State& s) {
  BlockUnderTest b({1, 2, 3, 4, 5, 6}, {0, 0, 0});
  run_output(s, mult_prod_function, b);
}
void BM_mult_sub_function(benchmark::State& s) {
  BlockUnderTest b({1, 2, 3, 4, 5, 6}, {0, 0, 0});
  run_output(s, mult_sub_function, b);
}
void BM_mxmult_1x1(benchmark::State& s) { BlockUnderTest b({0.5}, {0}, {4}); run_output(s, mxmult, b); }
// Three inputs and three outputs need 3 x 3 = 9 gains, against a single gain in the 1x1 case.
void BM_mxmult_3x3(benchmark::State& s) {
  BlockUnderTest b({1, 2, 3}, {0, 0, 0}, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  run_output(s, mxmult, b);
}

// The same 1x1 gain written inline, as the floor a block call is compared with.
void BM_inline_gain(benchmark::State& s) {
  double u = 0.5, g = 4, y = 0;
  for (auto _ : s) {
    // Hides the value of u from the compiler. Without it 4 * 0.5 = 2 could be worked out in
    // advance and the loop would time nothing.
    benchmark::DoNotOptimize(u);
    y = g * u;
    benchmark::DoNotOptimize(y);
  }
}

BENCHMARK(BM_constant);
BENCHMARK(BM_Div);
BENCHMARK(BM_Div_zero_divisor);
BENCHMARK(BM_prod2);
BENCHMARK(BM_soustraction);
BENCHMARK(BM_addition);
BENCHMARK(BM_mult_prod_function);
BENCHMARK(BM_mult_sub_function);
BENCHMARK(BM_mxmult_1x1);
BENCHMARK(BM_mxmult_3x3);
BENCHMARK(BM_inline_gain);

}  // namespace
