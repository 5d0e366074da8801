// Per-call cost of the source blocks through their dispatchers, beside the
// same formula written inline over the same record (parameters and output
// reached through it), as the floor a block call is compared with.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>

#include "block_under_test.hpp"
#include "blocks.h"
#include "fake_services.hpp"

namespace {

using orvel_test::BlockUnderTest;
using Dispatcher = void (*)(int, python_block*);
// Blocks are called directly, as a generated module's entry points call
// them (with link-time optimisation the call may then be inlined there too).

double& out0(python_block* r) { return *static_cast<double*>(r->y[0]); }

template <Dispatcher block>
void run_block(benchmark::State& state, BlockUnderTest& b) {
  python_block* r = b.record();
  block(FLAG_INIT, r);
  for (auto _ : state) {
    block(FLAG_OUTPUT, r);
    benchmark::ClobberMemory();
  }
  block(FLAG_END, r);
}
// State of an inline form lives in memory, as a block's or a generated
// module's static would: the loop must load and store it every call.
template <class T>
T& in_memory(T& v) {
  benchmark::DoNotOptimize(&v);
  return v;
}

template <class Formula>
void run_inline(benchmark::State& state, BlockUnderTest& b, Formula formula) {
  python_block* r = b.record();
  for (auto _ : state) {
    formula(r);
    benchmark::ClobberMemory();
  }
}

void BM_step(benchmark::State& s) { orvel_test::set_run_time(2); BlockUnderTest b({}, {0}, {1, 0, 1}); run_block<step>(s, b); }
void BM_step_inline(benchmark::State& s) {
  orvel_test::set_run_time(2);
  BlockUnderTest b({}, {0}, {1, 0, 1});
  run_inline(s, b, [](python_block* r) { const double* p = r->realPar; out0(r) = get_run_time() < p[0] ? p[1] : p[2]; });
}

void BM_sine_wave(benchmark::State& s) { BlockUnderTest b({}, {0}, {1, 50, 0.3, 0}); run_block<sine_wave>(s, b); }
void BM_sine_wave_inline(benchmark::State& s) {
  BlockUnderTest b({}, {0}, {1, 50, 0.3, 0});
  const double tsamp = get_Tsamp();
  std::uint64_t k_store = 0;
  std::uint64_t& k = in_memory(k_store);
  run_inline(s, b, [&](python_block* r) {
    const double* p = r->realPar;
    out0(r) = p[3] + p[0] * std::sin(2 * std::numbers::pi * p[1] * tsamp * static_cast<double>(k) + p[2]);
    ++k;
  });
}

void BM_pulse_generator(benchmark::State& s) { BlockUnderTest b({}, {0}, {2}, {5, 2, 0}); run_block<pulse_generator>(s, b); }
void BM_pulse_generator_inline(benchmark::State& s) {
  BlockUnderTest b({}, {0}, {2}, {5, 2, 0});
  int phase_store = 0;
  int& phase = in_memory(phase_store);
  run_inline(s, b, [&](python_block* r) {
    out0(r) = phase < r->intPar[1] ? r->realPar[0] : 0.0;
    if (++phase == r->intPar[0]) phase = 0;
  });
}

void BM_ramp(benchmark::State& s) { orvel_test::set_run_time(2); BlockUnderTest b({}, {0}, {2, 1, 0.5}); run_block<ramp>(s, b); }
void BM_ramp_inline(benchmark::State& s) {
  orvel_test::set_run_time(2);
  BlockUnderTest b({}, {0}, {2, 1, 0.5});
  run_inline(s, b, [](python_block* r) {
    const double* p = r->realPar;
    const double t = get_run_time();
    out0(r) = t < p[1] ? p[2] : p[2] + p[0] * (t - p[1]);
  });
}

void BM_model_clock(benchmark::State& s) { BlockUnderTest b({}, {0}); run_block<model_clock>(s, b); }
void BM_model_clock_inline(benchmark::State& s) {
  BlockUnderTest b({}, {0});
  run_inline(s, b, [](python_block* r) { out0(r) = get_run_time(); });
}

void BM_counter(benchmark::State& s) { BlockUnderTest b({}, {0}, {}, {1000, 0}); run_block<counter>(s, b); }
void BM_counter_inline(benchmark::State& s) {
  BlockUnderTest b({}, {0}, {}, {1000, 0});
  int count_store = 0;
  int& count = in_memory(count_store);
  run_inline(s, b, [&](python_block* r) {
    out0(r) = count;
    count = count == r->intPar[0] ? 0 : count + 1;
  });
}

BENCHMARK(BM_step);
BENCHMARK(BM_step_inline);
BENCHMARK(BM_sine_wave);
BENCHMARK(BM_sine_wave_inline);
BENCHMARK(BM_pulse_generator);
BENCHMARK(BM_pulse_generator_inline);
BENCHMARK(BM_ramp);
BENCHMARK(BM_ramp_inline);
BENCHMARK(BM_model_clock);
BENCHMARK(BM_model_clock_inline);
BENCHMARK(BM_counter);
BENCHMARK(BM_counter_inline);

}  // namespace
