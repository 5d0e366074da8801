// Cost of one model step through the socket blocks, side by side with a plain
// send on a loopback socket.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "blocks.h"
#include "TCPdqf.h"
#include "block_under_test.hpp"
#include "loopback_peer.hpp"

namespace {

using orvel_bench::LoopbackServer;
using orvel_test::BlockUnderTest;

constexpr int kValues = 8;  // values per frame

BlockUnderTest async_block(int port, int nout = 0, int queue_length = 4096) {
  return BlockUnderTest(std::vector<double>(kValues, 1.0), std::vector<double>(nout, 0.0), {},
                        {port, queue_length, 0, 0, 0}, "127.0.0.1");
}

tcp_txrx_state_t& state(BlockUnderTest& b) {
  return *static_cast<tcp_txrx_state_t*>(b.record()->ptrPar);
}

// Output step of the asynchronous block: queue a frame and wake the sender.
// Timing pauses while the queue drains, so every timed step queues its frame.
void BM_TCPsocketAsyncStep(benchmark::State& st) {
  LoopbackServer server(LoopbackServer::Mode::Sink);
  auto b = async_block(server.port(), 0, 1 << 16);
  TCPsocketAsync(FLAG_INIT, b.record());
  auto& s = state(b);
  for (auto _ : st) {
    if (tcp_dqf_free(&s) < kValues) {
      st.PauseTiming();
      while (std::atomic_ref<uint32_t>(s.dqf.locout).load() != s.dqf.locin) std::this_thread::yield();
      st.ResumeTiming();
    }
    TCPsocketAsync(FLAG_OUTPUT, b.record());
  }
  st.counters["lost_frames"] = s.dqf.lostcount;
  TCPsocketAsync(FLAG_END, b.record());
}
BENCHMARK(BM_TCPsocketAsyncStep);

// The same frame written synchronously with one send call.
void BM_PlainSendOfOneFrame(benchmark::State& st) {
  LoopbackServer server(LoopbackServer::Mode::Sink);
  const int fd = orvel_bench::connect_plain(server.port());
  std::vector<double> frame(kValues, 1.0);
  for (auto _ : st) send(fd, frame.data(), frame.size() * sizeof(double), MSG_NOSIGNAL);
  close(fd);
}
BENCHMARK(BM_PlainSendOfOneFrame);

// Frames per second that reach the server through the asynchronous block:
// each iteration queues as many frames as fit, then waits until they are sent.
void BM_TCPsocketAsyncThroughput(benchmark::State& st) {
  LoopbackServer server(LoopbackServer::Mode::Sink);
  auto b = async_block(server.port(), 0, 1 << 16);
  TCPsocketAsync(FLAG_INIT, b.record());
  auto& s = state(b);
  const uint32_t frames_per_round = (s.dqf.locmask + 1) / kValues;
  for (auto _ : st) {
    for (uint32_t k = 0; k < frames_per_round; ++k) TCPsocketAsync(FLAG_OUTPUT, b.record());
    while (std::atomic_ref<uint32_t>(s.dqf.locout).load() != s.dqf.locin) std::this_thread::yield();
  }
  const double frames = static_cast<double>(s.dqf.locin) / kValues;
  st.counters["frames_per_s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  st.counters["lost_frames"] = s.dqf.lostcount;
  TCPsocketAsync(FLAG_END, b.record());
}
BENCHMARK(BM_TCPsocketAsyncThroughput)->UseRealTime()->Unit(benchmark::kMillisecond);

// The step must never block: with a server that reads nothing, the sender
// soon sits in a write that never ends and the queue stays full. Reports
// the longest single step seen.
void BM_TCPsocketAsyncStepStalledServer(benchmark::State& st) {
  LoopbackServer server(LoopbackServer::Mode::Stalled);
  auto b = async_block(server.port());
  TCPsocketAsync(FLAG_INIT, b.record());
  double longest_ns = 0;
  for (auto _ : st) {
    const auto t0 = std::chrono::steady_clock::now();
    TCPsocketAsync(FLAG_OUTPUT, b.record());
    const auto t1 = std::chrono::steady_clock::now();
    longest_ns = std::max(longest_ns, std::chrono::duration<double, std::nano>(t1 - t0).count());
  }
  st.counters["max_step_ns"] = longest_ns;
  st.counters["lost_frames"] = state(b).dqf.lostcount;
  // end waits out the two-second grace of the stuck sender.
  TCPsocketAsync(FLAG_END, b.record());
}
BENCHMARK(BM_TCPsocketAsyncStepStalledServer)->Iterations(2000000);

// The synchronous block: one frame out, one reply frame back per step.
void BM_TCPsocketTxRxRoundTrip(benchmark::State& st) {
  LoopbackServer server(LoopbackServer::Mode::Echo, kValues, kValues);
  BlockUnderTest b(std::vector<double>(kValues, 1.0), std::vector<double>(kValues, 0.0), {},
                   {server.port(), 0}, "127.0.0.1");
  TCPsocketTxRx(FLAG_INIT, b.record());
  for (auto _ : st) TCPsocketTxRx(FLAG_OUTPUT, b.record());
  TCPsocketTxRx(FLAG_END, b.record());
}
BENCHMARK(BM_TCPsocketTxRxRoundTrip);

}  // namespace
