// The generated pmsm_target module, driven through its entry points: the
// table as filled by the init pass, the signals after init and in the first
// periods, the regulators' decimation, and a long run held bit for bit equal
// to two independent straight-line evaluations of the diagram.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pmsm_target_diagram.hpp"
#include "pmsm_target_fused.hpp"
#include "pmsm_target_straight_line.hpp"
#include "pyblock.h"

extern "C" {
// One run of the module is recorded as a series of snapshots, and the tests then compare those
// copies with hand-written expectations and with two other evaluations of the same diagram.
// Signals are reached through the addresses in this block table, so init has to come first, then
// the periods, then the end pass. The table itself stays live: a test that reads it directly sees
// the state left by the end pass, while initial values must come from the saved copies.
extern python_block block_pmsm_target[56];
extern orvel_model_ctx pmsm_target_ctx;
double pmsm_target_get_tsamp(void);
void pmsm_target_init(void);
void pmsm_target_isr(double t);
void pmsm_target_end(void);
}

namespace {

using pmsm_target_test::diagram;

// Has to stay well above 50: tests read periods[49], where the slowest regulator first computes,
// and expect its output to have changed by the last period.
constexpr int kPeriods = 600;  // twelve speed-regulator computations

// Copies by value, since the module overwrites the same variables in the next period. Entry 0 of
// node stays 0 because signals are numbered from 1.
struct Snapshot {
  std::array<double, 64> node{};  // node[K] = Node_K
  std::array<double, 3> integral_sum{}, error_last{}, mem_out{};  // blocks 53, 54, 55
  std::array<int, 3> cpt{};
};

// Parameter arrays as the init pass left them, before any period ran.
struct Parameters {
  // Indexed by block number. A block without parameters contributes an empty vector, which keeps
  // the later indexes aligned.
  std::vector<std::vector<double>> real;
  std::vector<std::vector<int>> integer;
};

// The module is a process-wide singleton: it is initialised and run once,
// and every test reads the recorded run.
struct ModelRun {
  std::map<int, double*> node_address;  // K -> &Node_K
  Parameters after_init_parameters;
  Snapshot after_init;
  std::vector<Snapshot> periods;  // periods[k] = state after period k + 1
  Snapshot after_end;

  // Depends on node_address being filled: with an empty map the signals would silently be recorded
  // as zeros.
  Snapshot snapshot() const {
    Snapshot s;
    for (const auto& [k, p] : node_address) s.node[k] = *p;
    for (int r = 0; r < 3; ++r) {
      // Regulator state lives in the parameter arrays: real entries 5 to 7 are last error,
      // integral sum and held output, and integer entry 1 is the call counter. Index r follows
      // blocks 53, 54 and 55.
      const python_block& b = block_pmsm_target[53 + r];
      s.error_last[r] = b.realPar[5];
      s.integral_sum[r] = b.realPar[6];
      s.mem_out[r] = b.realPar[7];
      s.cpt[r] = b.intPar[1];
    }
    return s;
  }

  ModelRun() {
    // The output addresses are collected from the table once this call has filled it, and before
    // the first snapshot, which reads through them.
    pmsm_target_init();
    for (const auto& blk : diagram())
      for (std::size_t j = 0; j < blk.outputs.size(); ++j)
        node_address[blk.outputs[j]] =
            static_cast<double*>(block_pmsm_target[blk.n].y[j]);
    for (int n = 0; n < 56; ++n) {
      const python_block& b = block_pmsm_target[n];
      // Copied before the first period because the regulators change their own arrays, so a later
      // comparison with the diagram's initial zeros would fail.
      after_init_parameters.real.emplace_back(b.realPar, b.realPar + b.realParNum);
      after_init_parameters.integer.emplace_back(b.intPar, b.intPar + b.intParNum);
    }
    after_init = snapshot();
    // The module ignores the time argument; odd values show it.
    const double times[] = {0, -1e9, std::numeric_limits<double>::quiet_NaN(), 1e300};
    for (int k = 0; k < kPeriods; ++k) {
      pmsm_target_isr(times[k % 4]);
      // Element k therefore holds the state after call k + 1, an offset the tests must apply
      // whenever they count calls.
      periods.push_back(snapshot());
    }
    pmsm_target_end();
    after_end = snapshot();
  }
};

const ModelRun& run() {
  // A function-local static is built on the first call, so whichever test asks first triggers the
  // run and the others share it. The tests do not depend on their order or on being run together.
  static const ModelRun r;
  return r;
}

TEST(PmsmTargetTable, SamplingPeriodAndContext) {
  EXPECT_EQ(pmsm_target_get_tsamp(), 0.0002);
  orvel_model_ctx zero{};
  // Compared byte by byte with a zeroed object. This test does not call run(), so it passes
  // without the module having been initialised.
  EXPECT_EQ(std::memcmp(&pmsm_target_ctx, &zero, sizeof zero), 0);
}

TEST(PmsmTargetTable, RecordsCarryTheDiagramsWiringAndParameters) {
  const auto& r = run();
  // Proves that the output lists of the diagram cover 63 different signal numbers. The set below
  // proves that their addresses differ too; two signals sharing a variable could otherwise pass
  // the wiring check.
  ASSERT_EQ(r.node_address.size(), 63u);
  std::set<double*> distinct;
  for (const auto& [k, p] : r.node_address) distinct.insert(p);
  EXPECT_EQ(distinct.size(), 63u) << "every signal is its own variable";

  for (const auto& blk : diagram()) {
    SCOPED_TRACE("block " + std::to_string(blk.n) + " " + blk.type);
    const python_block& b = block_pmsm_target[blk.n];
    ASSERT_EQ(b.nin, static_cast<int>(blk.inputs.size()));
    ASSERT_EQ(b.nout, static_cast<int>(blk.outputs.size()));
    if (blk.inputs.empty()) {
      EXPECT_EQ(b.u, nullptr);
    }
    for (std::size_t i = 0; i < blk.inputs.size(); ++i)
      EXPECT_EQ(b.u[i], r.node_address.at(blk.inputs[i])) << "input " << i;
    ASSERT_NE(b.nx, nullptr);
    EXPECT_EQ(b.nx[0], 0);
    EXPECT_EQ(b.nx[1], 0);
    EXPECT_EQ(b.dimIn, nullptr);
    EXPECT_EQ(b.dimOut, nullptr);
    EXPECT_EQ(b.ptrPar, nullptr);
    ASSERT_NE(b.str, nullptr);
    EXPECT_STREQ(b.str, "");

    // Uses the saved copies, as the live arrays of blocks 53 to 55 hold the regulator state at the
    // end of the run.
    EXPECT_EQ(r.after_init_parameters.real[blk.n], blk.real_par);
    EXPECT_EQ(r.after_init_parameters.integer[blk.n], blk.int_par);
    if (blk.real_par.empty()) {
      EXPECT_EQ(b.realPar, nullptr);
      EXPECT_EQ(b.realParNames, nullptr);
    }
    if (blk.int_par.empty()) {
      EXPECT_EQ(b.intPar, nullptr);
      EXPECT_EQ(b.intParNames, nullptr);
    }
    const auto real_names = pmsm_target_test::real_par_names(blk.type);
    // Checked before the loop so that the names are indexed no further than the block's expected
    // parameter count.
    ASSERT_EQ(real_names.size(), blk.real_par.size());
    for (std::size_t k = 0; k < real_names.size(); ++k)
      EXPECT_STREQ(b.realParNames[k], real_names[k].c_str());
    const auto int_names = pmsm_target_test::int_par_names(blk.type);
    ASSERT_EQ(int_names.size(), blk.int_par.size());
    for (std::size_t k = 0; k < int_names.size(); ++k)
      EXPECT_STREQ(b.intParNames[k], int_names[k].c_str());
  }
}

TEST(PmsmTargetInit, ConstantsAndTheCompareValuesAreSetEverythingElseIsZero) {
  const auto& s = run().after_init.node;
  const std::map<int, double> set = {
      {1, 1024},  {2, 32768}, {3, 32768}, {4, 32768}, {5, 32768}, {6, 32768}, {7, 1024},
      {8, 0},     {9, 1024},  {10, 500},  {11, 1024}, {12, 1024}, {13, 1024}, {14, 0},
      // The sums run in the init pass: 0 * 1024 + 1024.
      {28, 1024}, {29, 1024}, {30, 1024}};
  for (int k = 1; k <= 63; ++k) {
    // A signal missing from the map is expected to be 0, so a block that wrongly computes during
    // init is caught without being listed.
    const auto it = set.find(k);
    EXPECT_EQ(s[k], it == set.end() ? 0.0 : it->second) << "Node_" << k;
  }
}

TEST(PmsmTargetFirstPeriod, InverseClarkeReadsBeforeInverseParkAndProbesPassTheInitSums) {
  const auto& first = run().periods[0].node;
  for (int k : {33, 34, 35}) EXPECT_EQ(first[k], 0) << "Node_" << k;
  // Blocks 27 to 29 copy signals 28 to 30 before blocks 50 to 52 rewrite them, so the 1024 seen
  // here was computed by the init pass.
  for (int k : {42, 43, 44}) EXPECT_EQ(first[k], 1024) << "Node_" << k;
  // The current samples reach the normalisation one period late.
  EXPECT_EQ(first[16], 0);
  EXPECT_EQ(first[17], 0);
  // Signal 20 is written by block 14 and passed to 56 by block 36 within the same period. Block 21
  // has already read 56 by then, which leaves signal 17 at 0 until the next period.
  EXPECT_EQ(first[20], 32768);
  EXPECT_EQ(first[56], 32768);
}

TEST(PmsmTargetRun, NormalisedCurrentsAreOneFromTheSecondPeriod) {
  const auto& r = run();
  // Starts at the second period: signals 36 and 37 then hold 32768, and division by 32768 gives
  // exactly 1.
  for (int k = 1; k < kPeriods; ++k) {
    ASSERT_EQ(r.periods[k].node[16], 1.0) << "period " << k + 1;
    ASSERT_EQ(r.periods[k].node[17], 1.0) << "period " << k + 1;
  }
  // The potentiometer shifted by 3 and normalised: 500 * 8 / 32768.
  EXPECT_EQ(r.periods[1].node[19], 4000.0 / 32768);
}

TEST(PmsmTargetRun, RegulatorsComputeEveryTenthAndFiftiethCall) {
  const auto& r = run();
  // Ten times the first integer parameter of blocks 53, 54 and 55, which is 1, 1 and 5.
  const int every[3] = {10, 10, 50};
  const int output_node[3] = {49, 50, 51};
  int computations[3] = {0, 0, 0};
  for (int k = 0; k < kPeriods; ++k) {
    const int call = k + 1;
    for (int g = 0; g < 3; ++g) {
      const bool computes = call % every[g] == 0;
      // The counter wraps on the computing call: for an interval of 10 it reads 9 after call 9 and
      // 0 after call 10.
      ASSERT_EQ(r.periods[k].cpt[g], call % every[g]) << "regulator " << g << " call " << call;
      if (computes) ++computations[g];
      // Between computations the output holds.
      if (!computes && k > 0) {
        ASSERT_EQ(r.periods[k].node[output_node[g]], r.periods[k - 1].node[output_node[g]])
            << "regulator " << g << " call " << call;
      }
      // Holds on waiting calls too, because the regulator then returns its stored output.
      ASSERT_EQ(r.periods[k].mem_out[g], r.periods[k].node[output_node[g]]);
    }
  }
  EXPECT_EQ(computations[2], kPeriods / 50);
  // The speed regulator's first computation: error = 4000 / 32768 - (speed),
  // and its output stays at the initial 0 for the 49 calls before it.
  for (int k = 0; k < 49; ++k) ASSERT_EQ(r.periods[k].node[51], 0) << k;
  // Index 49 is call 50, the first on which this regulator computes.
  EXPECT_NE(r.periods[49].node[51], 0);
}

// Compares every signal and every regulator state, period by period.
void expect_same(const Snapshot& a, const pmsm_target_test::StraightLine& s, int period) {
  for (int k = 1; k <= 63; ++k)
    ASSERT_EQ(a.node[k], s.n[k]) << "Node_" << k << " in period " << period;
  // Same order as the snapshot arrays. The held output is not compared here; the decimation test
  // ties it to signals 49 to 51, which are covered above.
  const pmsm_target_test::Regulator* regs[3] = {&s.d, &s.q, &s.speed};
  for (int g = 0; g < 3; ++g) {
    ASSERT_EQ(a.integral_sum[g], regs[g]->integral_sum) << "regulator " << g << " " << period;
    ASSERT_EQ(a.error_last[g], regs[g]->error_last) << "regulator " << g << " " << period;
    ASSERT_EQ(a.cpt[g], regs[g]->cpt) << "regulator " << g << " " << period;
  }
}

TEST(PmsmTargetRun, MatchesTheStraightLineEvaluationOfTheDiagram) {
  const auto& r = run();
  pmsm_target_test::StraightLine s;
  s.init();
  expect_same(r.after_init, s, 0);
  // A failed ASSERT in expect_same leaves that helper but not this test, so the loop checks for
  // it; otherwise one mismatch would be reported again for the following periods.
  for (int k = 0; k < kPeriods && !HasFatalFailure(); ++k) {
    s.period();
    expect_same(r.periods[k], s, k + 1);
  }
  if (HasFatalFailure()) return;
  // The run does move: the regulators drive the references away from 0.
  EXPECT_NE(r.periods.back().node[35], 0);
  EXPECT_NE(r.periods.back().node[51], r.periods[49].node[51]);
}

TEST(PmsmTargetRun, MatchesTheHandFusedPeriodBitForBit) {
  const auto& r = run();
  orvel_bench::FusedTarget f;
  orvel_bench::fused_init(f);
  for (int k = 0; k < kPeriods; ++k) {
    // Advanced before comparing, since periods[k] is the state after k + 1 periods.
    orvel_bench::fused_period(f);
    const auto& n = r.periods[k].node;
    // Pairs a signal number with the field that holds it in the fused state; the signals left out
    // of this list are not compared by this test.
    const std::array<std::pair<int, double>, 25> pairs = {{
        {15, f.n15}, {16, f.n16}, {17, f.n17}, {18, f.n18}, {19, f.n19},
        {28, f.n28}, {29, f.n29}, {30, f.n30}, {45, f.n45}, {46, f.n46},
        {47, f.n47}, {48, f.n48}, {49, f.n49}, {50, f.n50}, {51, f.n51},
        {54, f.n54}, {55, f.n55}, {56, f.n56}, {57, f.n57}, {58, f.n58},
        {62, f.n62}, {63, f.n63}, {42, f.duty[0]}, {43, f.duty[1]}, {44, f.duty[2]}}};
    // Comparing bytes is stricter than ==, which would accept 0.0 against -0.0.
    for (const auto& [node, value] : pairs)
      ASSERT_EQ(std::memcmp(&n[node], &value, sizeof value), 0)
          << "Node_" << node << " in period " << k + 1 << ": " << n[node] << " vs " << value;
    ASSERT_EQ(r.periods[k].integral_sum[2], f.pid_speed.integral_sum) << k;
  }
}

TEST(PmsmTargetEnd, EndPassRecomputesOnlyTheBlocksThatComputeAtEnd) {
  const auto& r = run();
  const auto& last = r.periods.back().node;
  const auto& end = r.after_end.node;
  for (int k = 1; k <= 63; ++k) {
    if (k == 25 || k == 26 || k == 27) continue;  // the differences read later writers
    EXPECT_EQ(end[k], last[k]) << "Node_" << k;
  }
  // Blocks 16 to 18 run early in a period, before their inputs are rewritten. At the end pass
  // those inputs hold the last period's final values, so the differences catch up by one period.
  // Products and sums see unchanged inputs and keep their results.
  EXPECT_EQ(end[25], last[19] - last[18]);
  EXPECT_EQ(end[26], last[14] - last[45]);
  EXPECT_EQ(end[27], last[51] - last[46]);
}

}  // namespace
