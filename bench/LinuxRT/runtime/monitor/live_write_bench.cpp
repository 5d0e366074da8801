// What the block's own check adds to a live write on the model loop: one
// period's end with a write to a saturation limit waiting, applied without
// a check (as before) and with the block's check (as now), and a period
// with no write at all for scale. The check runs where the write is applied,
// between two periods, so its cost is a cost of that period.
#include <benchmark/benchmark.h>

#include "blocks.h"
#include "channel.hpp"
#include "fake_services.hpp"

namespace {

using orvel::monitor::Answer;
using orvel::monitor::Channel;
using orvel::monitor::Command;

struct Saturation {
  double in = 5, out = 0;
  void* u[1] = {&in};
  void* y[1] = {&out};
  double par[2] = {-1, 1};
  int nx[2] = {0, 0};
  python_block rec{};
  Saturation() {
    rec.nin = rec.nout = 1;
    rec.nx = nx;
    rec.u = u;
    rec.y = y;
    rec.realPar = par;
    rec.realParNum = 2;
    rec.str = const_cast<char*>("");
  }
};

void run(benchmark::State& state, bool write, bool checked) {
  Saturation s;
  Channel channel;
  Command c;
  c.kind = Command::Kind::kSet;
  c.real_target = &s.par[0];
  c.dispatcher = checked ? saturation : nullptr;
  c.record = checked ? &s.rec : nullptr;
  Answer a;
  double t = 0;
  for (auto _ : state) {
    if (write) {
      c.value = -1 - t;  // a value the block accepts, so every write is applied
      channel.commands.push(c);
    }
    channel.after_period(t);
    while (channel.answers.pop(a)) benchmark::DoNotOptimize(a.value);
    t += 1e-4;
  }
}

void BM_PeriodWithoutWrite(benchmark::State& state) { run(state, false, false); }
void BM_PeriodWithUncheckedWrite(benchmark::State& state) { run(state, true, false); }
void BM_PeriodWithCheckedWrite(benchmark::State& state) { run(state, true, true); }
BENCHMARK(BM_PeriodWithoutWrite);
BENCHMARK(BM_PeriodWithUncheckedWrite);
BENCHMARK(BM_PeriodWithCheckedWrite);

}  // namespace

BENCHMARK_MAIN();
