// Nanoseconds per block and period of a generated chain of N blocks (N = 10,
// 100, 1000, 10,000): by the blocks' laws, by their dispatchers, and as
// straight-line C of the same operations. generated_code_ratios prints the
// ratios.
#include <benchmark/benchmark.h>

extern "C" {
#define ORVEL_CHAIN(n)                                 \
  void bench_chain##n##_laws_init(void);               \
  void bench_chain##n##_laws_isr(double t);            \
  void bench_chain##n##_laws_end(void);                \
  void bench_chain##n##_dispatch_init(void);           \
  void bench_chain##n##_dispatch_isr(double t);        \
  void bench_chain##n##_dispatch_end(void);            \
  void bench_chain##n##_straight_period(void);
ORVEL_CHAIN(10)
ORVEL_CHAIN(100)
ORVEL_CHAIN(1000)
ORVEL_CHAIN(10000)
#undef ORVEL_CHAIN
}

namespace {

// Seconds per block and period (printed with an SI prefix: 900p is 0.9 ns).
void per_block(benchmark::State& state, int blocks) {
  state.counters["per_block"] = benchmark::Counter(
      blocks, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Module(benchmark::State& state, int blocks, void (*init)(), void (*isr)(double),
               void (*end)()) {
  init();
  for (auto _ : state) {
    isr(0);
    benchmark::ClobberMemory();
  }
  end();
  per_block(state, blocks);
}

void BM_Straight(benchmark::State& state, int blocks, void (*period)()) {
  for (auto _ : state) {
    period();
    benchmark::ClobberMemory();
  }
  per_block(state, blocks);
}

#define ORVEL_CHAIN(n)                                                                      \
  BENCHMARK_CAPTURE(BM_Module, laws_##n, n, bench_chain##n##_laws_init,                     \
                    bench_chain##n##_laws_isr, bench_chain##n##_laws_end);                  \
  BENCHMARK_CAPTURE(BM_Module, dispatch_##n, n, bench_chain##n##_dispatch_init,             \
                    bench_chain##n##_dispatch_isr, bench_chain##n##_dispatch_end);          \
  BENCHMARK_CAPTURE(BM_Straight, straight_##n, n, bench_chain##n##_straight_period);
ORVEL_CHAIN(10)
ORVEL_CHAIN(100)
ORVEL_CHAIN(1000)
ORVEL_CHAIN(10000)

}  // namespace
