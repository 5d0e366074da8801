// Output call of the switch and logic blocks beside the same expression
// written inline.
#include <benchmark/benchmark.h>

#include <cmath>

#include "block_under_test.hpp"
#include "blocks.h"

namespace {

using orvel_test::BlockUnderTest;

// Steps through -3, -2, ... 4 and starts again after eight calls, so a threshold at 0.5 is crossed
// twice per cycle and exactly one call in eight is zero.
double control_at(unsigned k) { return static_cast<double>(k & 7U) - 3.0; }

// Input `varied` takes a new value each call; the others stay.
void run_output(benchmark::State& s, orvel_dispatcher* block, BlockUnderTest& b, int varied,
                bool has_update = false) {
  block(FLAG_INIT, b.record());
  unsigned k = 0;
  for (auto _ : s) {
    b.input(varied) = control_at(k++);
    block(FLAG_OUTPUT, b.record());
    benchmark::DoNotOptimize(b.output(0));
    // The update falls inside the timed loop, so a block with state is charged for two dispatcher
    // calls per iteration. Only the edge detector asks for it.
    if (has_update) block(FLAG_UPDATE, b.record());
  }
  block(FLAG_END, b.record());
}

template <class Expr>
void run_inline(benchmark::State& s, Expr expr) {
  unsigned k = 0;
  // Same values as the two data inputs of the switch block. DoNotOptimize in the loop keeps the
  // compiler from folding them into the expression.
  double a = 10, c = 30;
  for (auto _ : s) {
    double u = control_at(k++);
    benchmark::DoNotOptimize(u);
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(c);
    double y = expr(u, a, c);
    benchmark::DoNotOptimize(y);
  }
}

void BM_switch_block(benchmark::State& s) {
  // Input 1 is the control that varies; the data inputs stay at 10 and 30.
  BlockUnderTest b({10, 0, 30}, {0}, {0.5}, {0});
  run_output(s, switch_block, b, 1);
}
void BM_inline_switch(benchmark::State& s) {
  run_inline(s, [](double u, double a, double c) { return u >= 0.5 ? a : c; });
}

void BM_multiport_switch_3(benchmark::State& s) {
  BlockUnderTest b({0, 10, 20, 30}, {0}, {}, {1});
  run_output(s, multiport_switch, b, 0);
}
void BM_inline_multiport_3(benchmark::State& s) {
  double data[3] = {10, 20, 30};
  run_inline(s, [&](double u, double, double) {
    const double k = std::round(u) - 1;
    // The range is tested while k is still a double, so an out-of-range value is never converted
    // to int. A control of 2 gives k = 1 and 20; -3 is clamped to port 0 and 4 to port 2.
    const int port = k >= 0 && k < 3 ? static_cast<int>(k) : (k < 0 ? 0 : 2);
    return data[port];
  });
}

void BM_relational(benchmark::State& s) {
  BlockUnderTest b({0, 0.5}, {0}, {}, {2});
  run_output(s, relational, b, 0);
}
void BM_compare_to_constant(benchmark::State& s) {
  BlockUnderTest b({0}, {0}, {0.5}, {2});
  run_output(s, compare_to_constant, b, 0);
}
// Counterpart of both blocks above: the relational block reads 0.5 from its second input, the
// other from its parameter.
void BM_inline_relation(benchmark::State& s) {
  run_inline(s, [](double u, double, double) { return u < 0.5 ? 1.0 : 0.0; });
}

void BM_logical_and_3(benchmark::State& s) {
  BlockUnderTest b({0, 1, 1}, {0}, {}, {0});
  run_output(s, logical, b, 0);
}
void BM_inline_and_3(benchmark::State& s) {
  // a and c are 10 and 30, so u alone decides the result.
  run_inline(s, [](double u, double a, double c) { return (u != 0 && a != 0 && c != 0) ? 1.0 : 0.0; });
}

void BM_edge_detector(benchmark::State& s) {
  BlockUnderTest b({0}, {0}, {0}, {0});
  run_output(s, edge_detector, b, 0, true);
}
void BM_inline_edge(benchmark::State& s) {
  // The edge needs state between calls, which run_inline does not carry, hence a loop of its own.
  struct {
    bool previous = false;
  } st;
  unsigned k = 0;
  for (auto _ : s) {
    double u = control_at(k++);
    benchmark::DoNotOptimize(u);
    benchmark::DoNotOptimize(st);
    const bool now = u != 0;
    double y = now && !st.previous ? 1.0 : 0.0;
    // Stored only after y is computed, otherwise no edge would ever be seen. After 0, an input of
    // 1 gives 1; the wrap from 4 to -3 gives 0, both being nonzero.
    st.previous = now;
    benchmark::DoNotOptimize(y);
  }
}

BENCHMARK(BM_switch_block);
BENCHMARK(BM_inline_switch);
BENCHMARK(BM_multiport_switch_3);
BENCHMARK(BM_inline_multiport_3);
BENCHMARK(BM_relational);
BENCHMARK(BM_compare_to_constant);
BENCHMARK(BM_inline_relation);
BENCHMARK(BM_logical_and_3);
BENCHMARK(BM_inline_and_3);
BENCHMARK(BM_edge_detector);
BENCHMARK(BM_inline_edge);

}  // namespace
