// Output step of the shared-memory blocks next to plain copies of the same
// values; the difference is the check of the object's current size.
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "blocks.h"
#include "block_under_test.hpp"

namespace {

constexpr int kValues = 8;

std::string object_name() { return "/orvel_shmem_bench_" + std::to_string(getpid()); }

void BM_shmemOutStep(benchmark::State& st) {
  orvel_test::BlockUnderTest w(std::vector<double>(kValues, 1.5), {}, {}, {0}, object_name());
  shmemOut(FLAG_INIT, w.record());
  for (auto _ : st) shmemOut(FLAG_OUTPUT, w.record());
  shmemOut(FLAG_END, w.record());
  shm_unlink(object_name().c_str());
}
BENCHMARK(BM_shmemOutStep);

void BM_shmemInStep(benchmark::State& st) {
  orvel_test::BlockUnderTest r({}, std::vector<double>(kValues, 0.0), {}, {0}, object_name());
  shmemIn(FLAG_INIT, r.record());
  for (auto _ : st) shmemIn(FLAG_OUTPUT, r.record());
  shmemIn(FLAG_END, r.record());
  shm_unlink(object_name().c_str());
}
BENCHMARK(BM_shmemInStep);

void BM_PlainCopyOfValues(benchmark::State& st) {
  std::vector<double> from(kValues, 1.5), to(kValues);
  for (auto _ : st) {
    benchmark::DoNotOptimize(from.data());
    for (int i = 0; i < kValues; ++i) to[i] = from[i];
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlainCopyOfValues);

}  // namespace
