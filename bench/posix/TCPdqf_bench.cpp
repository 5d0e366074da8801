// The send queue's own cost: putting a frame and taking it out again, next
// to a plain copy of the same values.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "TCPdqf.h"

namespace {

constexpr unsigned kFrame = 8;

void BM_QueuePutAndTakeFrame(benchmark::State& st) {
  std::vector<double> storage(1024);
  tcp_txrx_state_t s{};
  s.buff = storage.data();
  // One less than the 1024 doubles of storage: as a mask, 1023 keeps an index within 0 to 1023.
  tcp_dqf_init(&s, 1023);
  double frame[kFrame] = {1, 2, 3, 4, 5, 6, 7, 8};
  double sink[kFrame];
  for (auto _ : st) {
    if (tcp_dqf_free(&s) >= kFrame)
      for (double& v : frame) tcp_dqf_put(&s, &v);
    unsigned taken = 0;
    // The count covers only values lying side by side, so a frame split at the end of the storage
    // takes two passes, say 5 values and then 3.
    while (taken < kFrame) {
      const int n = tcp_dqf_count_cont(&s);
      std::memcpy(sink + taken, s.buff + (s.dqf.locout & s.dqf.locmask), n * sizeof(double));
      // Comes after the copy, because skipping gives the slots back to the writer.
      tcp_dqf_skip(&s, static_cast<unsigned>(n));
      taken += static_cast<unsigned>(n);
    }
    benchmark::DoNotOptimize(sink);
  }
}
BENCHMARK(BM_QueuePutAndTakeFrame);

void BM_PlainCopyOfFrame(benchmark::State& st) {
  double frame[kFrame] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<double> storage(1024);
  double sink[kFrame];
  for (auto _ : st) {
    // Makes the compiler assume the frame may have changed, so it cannot copy known constants
    // instead.
    benchmark::DoNotOptimize(frame);
    std::memcpy(storage.data(), frame, sizeof frame);
    benchmark::ClobberMemory();
    std::memcpy(sink, storage.data(), sizeof sink);
    benchmark::DoNotOptimize(sink);
  }
}
BENCHMARK(BM_PlainCopyOfFrame);

}  // namespace
