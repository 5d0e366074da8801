// What the live monitor adds to a period of the model loop: the current-loop
// simulation's period alone, and the same period followed by the monitor's
// loop side with 16 of the model's signals watched while a second thread
// drains the ring, as the server does (every 20 ms, up to 2,048 samples, so
// that the loop also pays for dropping when the ring is full) or as fast as
// it can (the most cache-line traffic between the two threads). The ring in
// use is measured beside the former one, whose full-ring push moved the read
// index (former_ring.hpp).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "channel.hpp"
#include "fake_services.hpp"
#include "former_ring.hpp"
#include "pyblock.h"

extern "C" {
double pmsm_sim_boucle_courant_get_tsamp(void);
void pmsm_sim_boucle_courant_init(void);
void pmsm_sim_boucle_courant_isr(double t);
extern python_block block_pmsm_sim_boucle_courant[];
}

namespace {

using orvel::monitor::Channel;
using orvel::monitor::Command;
using FormerChannel = orvel::monitor::BasicChannel<
    orvel::monitor::bench::FormerDroppingRing<orvel::monitor::kSampleWords, orvel::monitor::kRingSlots>>;

// The model runs in a scratch directory whose record files lead to
// /dev/null; it is initialised once for all benchmarks of the program.
struct Model {
  Model() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvel-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    for (const char* name : {"plot1.csv", "plot2.csv", "plot3.csv"})
      std::filesystem::create_symlink("/dev/null", dir / name);
    std::filesystem::current_path(dir);
    tsamp = pmsm_sim_boucle_courant_get_tsamp();
    orvel_test::set_run_time(0);
    pmsm_sim_boucle_courant_init();
    // 16 signals of the model: the first output of 16 blocks that have one.
    for (int n = 0; signals.size() < 16; ++n)
      if (block_pmsm_sim_boucle_courant[n].nout > 0)
        signals.push_back(static_cast<const double*>(block_pmsm_sim_boucle_courant[n].y[0]));
  }
  void period() {
    pmsm_sim_boucle_courant_isr(T);
    T += tsamp;
    orvel_test::set_run_time(T);
  }
  std::filesystem::path dir;
  double tsamp = 0, T = 0;
  std::vector<const double*> signals;
};

Model& model() {
  static Model m;
  return m;
}

enum class Drain { kLikeTheServer, kFlatOut };

// The server's side: takes samples until told to stop.
template <class Channel>
class Drainer {
 public:
  Drainer(Channel& ch, Drain how) : ch_(ch), thread_([this, how] { run(how); }) {}
  ~Drainer() {
    stop_.store(true);
    thread_.join();
  }

 private:
  void run(Drain how) {
    std::vector<std::uint64_t> words(orvel::monitor::kSampleWords);
    while (!stop_.load(std::memory_order_relaxed)) {
      if (how == Drain::kLikeTheServer) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (int i = 0; i < 2048 && ch_.samples.pop(words.data()) != 0; ++i) {
        }
      } else {
        ch_.samples.pop(words.data());
      }
    }
  }
  Channel& ch_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

void BM_PeriodWithoutMonitor(benchmark::State& state) {
  Model& m = model();
  for (auto _ : state) m.period();
  state.SetItemsProcessed(state.iterations());
}

template <class Channel>
std::unique_ptr<Channel> watching16(Model& m) {
  auto ch = std::make_unique<Channel>();
  Command watch;
  watch.kind = Command::Kind::kWatch;
  watch.generation = 1;
  watch.count = 16;
  for (int i = 0; i < 16; ++i) watch.signals[i] = m.signals[static_cast<std::size_t>(i)];
  ch->commands.push(watch);
  ch->after_period(m.T);  // takes the list
  return ch;
}

template <class Channel>
void BM_PeriodWithMonitor16Signals(benchmark::State& state) {
  Model& m = model();
  auto ch = watching16<Channel>(m);
  Drainer<Channel> drainer(*ch, static_cast<Drain>(state.range(0)));
  for (auto _ : state) {
    m.period();
    ch->after_period(m.T);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["dropped"] = static_cast<double>(ch->samples.dropped());
}

// The monitor's loop side alone, the model's signals standing still.
template <class Channel>
void BM_MonitorLoopSideAlone16Signals(benchmark::State& state) {
  Model& m = model();
  auto ch = watching16<Channel>(m);
  Drainer<Channel> drainer(*ch, static_cast<Drain>(state.range(0)));
  for (auto _ : state) ch->after_period(m.T);
  state.SetItemsProcessed(state.iterations());
}

// All in one run, so that every figure sees the same machine.
BENCHMARK(BM_PeriodWithoutMonitor)->Repetitions(5)->ReportAggregatesOnly(true);
#define ORVEL_MONITOR_BENCH(name, channel)              \
  BENCHMARK_TEMPLATE(name, channel)                     \
      ->ArgName("drain_flat_out")                       \
      ->Arg(static_cast<int>(Drain::kLikeTheServer))    \
      ->Arg(static_cast<int>(Drain::kFlatOut))          \
      ->Repetitions(5)                                  \
      ->ReportAggregatesOnly(true)
ORVEL_MONITOR_BENCH(BM_PeriodWithMonitor16Signals, Channel);
ORVEL_MONITOR_BENCH(BM_PeriodWithMonitor16Signals, FormerChannel);
ORVEL_MONITOR_BENCH(BM_MonitorLoopSideAlone16Signals, Channel);
ORVEL_MONITOR_BENCH(BM_MonitorLoopSideAlone16Signals, FormerChannel);

}  // namespace
