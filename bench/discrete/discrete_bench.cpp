// One model period (output call, then the update) of each discrete block
// beside the same formula written inline, as a generator could emit it: the
// state in memory (a static record in a model), read and written each
// period. The ratio is the price of the dispatcher calls, the record and the
// state behind ptrPar. The output call alone is measured too.
#include <benchmark/benchmark.h>

#include <cmath>

#include "block_under_test.hpp"
#include "blocks.h"

namespace {

using orvel_test::BlockUnderTest;

// Inputs cycle through 16 values so that neither form works on a constant.
double input_at(unsigned k) { return static_cast<double>(k & 15U) * 0.125 - 1.0; }

void run_period(benchmark::State& state, orvel_dispatcher* block, BlockUnderTest& b) {
  block(FLAG_INIT, b.record());
  unsigned k = 0;
  for (auto _ : state) {
    b.input(0) = input_at(k++);
    block(FLAG_OUTPUT, b.record());
    benchmark::DoNotOptimize(b.output(0));
    block(FLAG_UPDATE, b.record());
  }
  block(FLAG_END, b.record());
}

void run_output(benchmark::State& state, orvel_dispatcher* block, BlockUnderTest& b) {
  block(FLAG_INIT, b.record());
  unsigned k = 0;
  for (auto _ : state) {
    b.input(0) = input_at(k++);
    block(FLAG_OUTPUT, b.record());
    benchmark::DoNotOptimize(b.output(0));
  }
  block(FLAG_END, b.record());
}

// Inline forms: the state record is forced to memory each period (as a
// model's static state would be), the input and output pass through
// DoNotOptimize.
template <class State, class Step>
void run_inline(benchmark::State& state, State st, Step step) {
  unsigned k = 0;
  for (auto _ : state) {
    double u = input_at(k++);
    benchmark::DoNotOptimize(u);
    benchmark::DoNotOptimize(st);
    double y = step(st, u);
    benchmark::DoNotOptimize(y);
  }
}

// --- discrete_tf, second order
void BM_discrete_tf_2nd(benchmark::State& s) {
  BlockUnderTest b({0}, {0}, {0.1, 0.2, 0.1, 1, -1.5, 0.7}, {3, 3});
  run_period(s, discrete_tf, b);
}
void BM_inline_tf_2nd(benchmark::State& s) {
  struct { double s0 = 0, s1 = 0; } st;
  run_inline(s, st, [&](auto& st, double u) {
    const double y = 0.1 * u + st.s0;
    st.s0 = 0.2 * u + 1.5 * y + st.s1;
    st.s1 = 0.1 * u - 0.7 * y;
    return y;
  });
}

// --- discrete_ss, 2 states, 1 input, 1 output
void BM_discrete_ss_2x1(benchmark::State& s) {
  BlockUnderTest b({0}, {0}, {1, 0.1, -0.2, 0.9, 0, 0.1, 1, 0, 0, 0, 0}, {2});
  run_period(s, discrete_ss, b);
}
void BM_inline_ss_2x1(benchmark::State& s) {
  struct { double x0 = 0, x1 = 0; } st;
  run_inline(s, st, [&](auto& st, double u) {
    const double y = st.x0;
    const double n0 = st.x0 + 0.1 * st.x1, n1 = -0.2 * st.x0 + 0.9 * st.x1 + 0.1 * u;
    st.x0 = n0;
    st.x1 = n1;
    return y;
  });
}

// --- discrete_integrator, trapezoidal with limits
void BM_discrete_integrator(benchmark::State& s) {
  BlockUnderTest b({0}, {0}, {1, 0, -1, 1}, {2});
  run_period(s, discrete_integrator, b);
}
void BM_inline_integrator(benchmark::State& s) {
  struct { double x = 0; } st;
  const double h = 0.0002 * 0.5;
  run_inline(s, st, [&](auto& st, double u) {
    double y = st.x + h * u;
    y = y < -1 ? -1 : (y > 1 ? 1 : y);
    st.x = y + h * u;
    st.x = st.x < -1 ? -1 : (st.x > 1 ? 1 : st.x);
    return y;
  });
}

void BM_discrete_derivative(benchmark::State& s) {
  BlockUnderTest b({0}, {0}, {1, 0});
  run_period(s, discrete_derivative, b);
}
void BM_inline_derivative(benchmark::State& s) {
  struct { double previous = 0; } st;
  run_inline(s, st, [&](auto& st, double u) {
    const double y = 1.0 * (u - st.previous) / 0.0002;
    st.previous = u;
    return y;
  });
}

void BM_first_order_filter(benchmark::State& s) {
  BlockUnderTest b({0}, {0}, {0.01, 0});
  run_period(s, first_order_filter, b);
}
void BM_inline_filter(benchmark::State& s) {
  struct { double x = 0; } st;
  const double a = -std::expm1(-0.0002 / 0.01);
  run_inline(s, st, [&](auto& st, double u) {
    const double y = st.x;
    st.x = st.x + a * (u - st.x);
    return y;
  });
}

void BM_delay_1(benchmark::State& s) {
  BlockUnderTest b({0}, {0}, {0}, {1});
  run_period(s, delay, b);
}
void BM_inline_delay_1(benchmark::State& s) {
  struct { double x = 0; } st;
  run_inline(s, st, [&](auto& st, double u) {
    const double y = st.x;
    st.x = u;
    return y;
  });
}

void BM_moving_average_16(benchmark::State& s) {
  BlockUnderTest b({0}, {0}, {0}, {16});
  run_period(s, moving_average, b);
}
void BM_inline_moving_average_16(benchmark::State& s) {
  struct { double window[16] = {}; unsigned oldest = 0; double sum = 0; } st;
  run_inline(s, st, [&](auto& st, double u) {
    const double y = (st.sum - st.window[st.oldest] + u) / 16.0;
    st.sum = st.sum - st.window[st.oldest] + u;
    st.window[st.oldest] = u;
    st.oldest = (st.oldest + 1) & 15U;
    return y;
  });
}

void BM_zero_order_hold_4(benchmark::State& s) {
  BlockUnderTest b({0}, {0}, {}, {4});
  run_period(s, zero_order_hold, b);
}
void BM_inline_zero_order_hold_4(benchmark::State& s) {
  struct { int count = 0; double held = 0; } st;
  run_inline(s, st, [&](auto& st, double u) {
    if (st.count == 0) st.held = u;
    if (++st.count >= 4) st.count = 0;
    return st.held;
  });
}

// --- pid_controller, filtered derivative, limits, back-calculation
void BM_pid_controller(benchmark::State& s) {
  BlockUnderTest b({0}, {0}, {2, 50, 0.01, 0.001, -0.5, 0.5, 10, 0}, {2});
  run_period(s, pid_controller, b);
}
void BM_inline_pid(benchmark::State& s) {
  struct { double integral = 0, derivative = 0, last_error = 0; } st;
  const double T = 0.0002;
  run_inline(s, st, [&](auto& st, double e) {
    st.derivative = (0.001 * st.derivative + 0.01 * (e - st.last_error)) / (0.001 + T);
    const double v = 2 * e + st.integral + st.derivative;
    const double y = v > 0.5 ? 0.5 : (v < -0.5 ? -0.5 : v);
    st.integral = st.integral + T * (50 * e + 10 * (y - v));
    st.last_error = e;
    return y;
  });
}

#define OUTPUT_ONLY(NAME, BLOCK, ...)        \
  void BM_output_##NAME(benchmark::State& s) { \
    BlockUnderTest b(__VA_ARGS__);             \
    run_output(s, BLOCK, b);                   \
  }                                            \
  BENCHMARK(BM_output_##NAME)
OUTPUT_ONLY(discrete_tf_2nd, discrete_tf, {0}, {0}, {0.1, 0.2, 0.1, 1, -1.5, 0.7}, {3, 3});
OUTPUT_ONLY(discrete_ss_2x1, discrete_ss, {0}, {0}, {1, 0.1, -0.2, 0.9, 0, 0.1, 1, 0, 0, 0, 0}, {2});
OUTPUT_ONLY(discrete_integrator, discrete_integrator, {0}, {0}, {1, 0, -1, 1}, {2});
OUTPUT_ONLY(delay_1, delay, {0}, {0}, {0}, {1});
OUTPUT_ONLY(pid_controller, pid_controller, {0}, {0}, {2, 50, 0.01, 0.001, -0.5, 0.5, 10, 0}, {2});

// The floor: the library's simplest block with an update (its state in
// realPar, no ptrPar), two dispatcher calls a period.
void BM_unitDelay_floor(benchmark::State& s) {
  BlockUnderTest b({0}, {0}, {0});
  run_period(s, unitDelay, b);
}

BENCHMARK(BM_unitDelay_floor);
BENCHMARK(BM_discrete_tf_2nd);
BENCHMARK(BM_inline_tf_2nd);
BENCHMARK(BM_discrete_ss_2x1);
BENCHMARK(BM_inline_ss_2x1);
BENCHMARK(BM_discrete_integrator);
BENCHMARK(BM_inline_integrator);
BENCHMARK(BM_discrete_derivative);
BENCHMARK(BM_inline_derivative);
BENCHMARK(BM_first_order_filter);
BENCHMARK(BM_inline_filter);
BENCHMARK(BM_delay_1);
BENCHMARK(BM_inline_delay_1);
BENCHMARK(BM_moving_average_16);
BENCHMARK(BM_inline_moving_average_16);
BENCHMARK(BM_zero_order_hold_4);
BENCHMARK(BM_inline_zero_order_hold_4);
BENCHMARK(BM_pid_controller);
BENCHMARK(BM_inline_pid);

}  // namespace
