// Output step of the shared-memory blocks (one pread or pwrite on the
// object's descriptor per step) next to the access they replaced (an fstat
// for the object's size, then a copy through a mapping, which a peer that
// shrinks the object turns into SIGBUS) and next to plain copies.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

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

// The former step: the object's size, then one 8-byte access per slot.
class MappedArea {
 public:
  MappedArea() : fd_(shm_open(object_name().c_str(), O_CREAT | O_RDWR, 0600)) {
    (void)!ftruncate(fd_, kValues * sizeof(double));
    area_ = static_cast<double*>(
        mmap(nullptr, kValues * sizeof(double), PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0));
  }
  ~MappedArea() {
    munmap(area_, kValues * sizeof(double));
    close(fd_);
    shm_unlink(object_name().c_str());
  }
  std::size_t inside() const {
    struct stat st {};
    if (fstat(fd_, &st) != 0) return 0;
    const auto n = static_cast<std::size_t>(st.st_size) / sizeof(double);
    return n < kValues ? n : kValues;
  }
  double* area() { return area_; }

 private:
  int fd_;
  double* area_;
};

void BM_FormerFstatThenMappedStore(benchmark::State& st) {
  MappedArea m;
  std::vector<double> from(kValues, 1.5);
  for (auto _ : st) {
    const std::size_t n = m.inside();
    for (std::size_t i = 0; i < n; ++i)
      std::atomic_ref<double>(m.area()[i]).store(from[i], std::memory_order_relaxed);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FormerFstatThenMappedStore);

void BM_FormerFstatThenMappedLoad(benchmark::State& st) {
  MappedArea m;
  std::vector<double> to(kValues);
  for (auto _ : st) {
    const std::size_t n = m.inside();
    for (std::size_t i = 0; i < n; ++i)
      to[i] = std::atomic_ref<double>(m.area()[i]).load(std::memory_order_relaxed);
    benchmark::DoNotOptimize(to.data());
  }
}
BENCHMARK(BM_FormerFstatThenMappedLoad);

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
