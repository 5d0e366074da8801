// Costs of the CAN path, side by side: the SLCAN text work alone, a
// set-point block's output step (one frame out), and a read block's output
// step (request out, answer back from the simulated drive over the
// pseudo-terminal).
#include <benchmark/benchmark.h>

#include <string>

#include "blocks.h"
#include "block_under_test.hpp"
#include "can_bus.hpp"
#include "canopen.h"
#include "canopen_sim.hpp"
#include "fake_services.hpp"
#include "slcan.hpp"

namespace {

using orvel::can::CanFrame;

CanFrame answer_frame() {
  CanFrame f;
  f.id = 0x581;
  f.len = 8;
  f.data = {0x43, 0x64, 0x60, 0x00, 0xE8, 0x03, 0x00, 0x00};
  return f;
}

void BM_SlcanEncode(benchmark::State& state) {
  const CanFrame f = answer_frame();
  char line[orvel::can::slcan::kMaxLineLength];
  for (auto _ : state) {
    benchmark::DoNotOptimize(orvel::can::slcan::encode(f, line));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SlcanEncode);

void BM_SlcanDecode(benchmark::State& state) {
  const std::string line = "t58184364600" "0E8030000";
  for (auto _ : state) benchmark::DoNotOptimize(orvel::can::slcan::decode_line(line));
}
BENCHMARK(BM_SlcanDecode);

// A simulated EPOS on node 1 with the bus open on it for one benchmark.
class SimulatedEpos {
 public:
  SimulatedEpos() {
    sim_.add_node(orvel::sim::NodeKind::kEpos, 1);
    std::string error;
    ok_ = sim_.start(error);
    // Long enough that every read waits for its own answer.
    orvel_test::set_Tsamp(1.0);
  }
  ~SimulatedEpos() {
    while (orvel::can::open_count() > 0) canClose();
    orvel_test::set_Tsamp(0.0002);
  }
  bool ok() const { return ok_; }
  const std::string& device() const { return sim_.device_path(); }
  orvel::sim::Simulator& sim() { return sim_; }

 private:
  orvel::sim::Simulator sim_;
  bool ok_ = false;
};

void BM_SetpointOutputStep(benchmark::State& state) {
  SimulatedEpos bus;
  if (!bus.ok()) return state.SkipWithError("no pseudo-terminal");
  orvel_test::BlockUnderTest b({12.0}, {}, {}, {1}, bus.device());
  epos_canopen_motI(FLAG_INIT, b.record());
  for (auto _ : state) epos_canopen_motI(FLAG_OUTPUT, b.record());
  epos_canopen_motI(FLAG_END, b.record());
}
BENCHMARK(BM_SetpointOutputStep);

void BM_EncoderOutputStepRoundTrip(benchmark::State& state) {
  SimulatedEpos bus;
  if (!bus.ok()) return state.SkipWithError("no pseudo-terminal");
  bus.sim().with_node(1, [](orvel::sim::Node& n) { return n.set_object(0x6064, 0, 1000); });
  orvel_test::BlockUnderTest b({}, {0}, {2000}, {1}, bus.device());
  epos_canopen_enc(FLAG_INIT, b.record());
  for (auto _ : state) {
    epos_canopen_enc(FLAG_OUTPUT, b.record());
    benchmark::DoNotOptimize(b.output(0));
  }
  if (b.output(0) != 3.14159265359) state.SkipWithError("wrong value read back");
  epos_canopen_enc(FLAG_END, b.record());
}
BENCHMARK(BM_EncoderOutputStepRoundTrip)->UseRealTime();

}  // namespace
