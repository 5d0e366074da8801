// The simulation module run in this process for 1 s of model time (5001
// periods), with every dispatcher call observed: the passes and the sub-step
// protocol, the step length handed to the continuous-state blocks, and
// invariants of the closed loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "temp_working_dir.hpp"
#include "call_log.hpp"
#include "fake_services.hpp"

namespace {

using sim_test::Call;
using sim_test::kBlocks;

constexpr int kContinuous[] = {19, 20, 21, 22, 23};
bool is_continuous(int n) { return n >= 19 && n <= 23; }
bool in_sub_step_set(int n) { return (n >= 58 && n <= 83) || n == 87; }

double& signal(int block, int output) {
  return *static_cast<double*>(block_pmsm_sim_boucle_courant[block].y[output]);
}

// One period as the module must run it: the outer pass over the whole table,
// then ten rounds of continuous blocks (flag 2), sub-step set (flag 2) and
// continuous blocks again (flag 3).
std::vector<Call> expected_period() {
  std::vector<Call> calls;
  for (int n = 0; n < kBlocks; ++n) calls.push_back({n, FLAG_OUTPUT});
  for (int round = 0; round < 10; ++round) {
    for (int n : kContinuous) calls.push_back({n, FLAG_OUTPUT});
    for (int n = 0; n < kBlocks; ++n)
      if (in_sub_step_set(n)) calls.push_back({n, FLAG_OUTPUT});
    for (int n : kContinuous) calls.push_back({n, FLAG_UPDATE});
  }
  return calls;
}

std::vector<Call> every_block(int flag) {
  std::vector<Call> calls;
  for (int n = 0; n < kBlocks; ++n) calls.push_back({n, flag});
  return calls;
}

std::string describe(const std::vector<Call>& calls, std::size_t from) {
  std::ostringstream s;
  for (std::size_t k = from; k < std::min(calls.size(), from + 8); ++k)
    s << "(" << calls[k].block << ", " << calls[k].flag << ") ";
  return s.str();
}

// Index of the first difference, or -1.
long first_difference(const std::vector<Call>& a, const std::vector<Call>& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t k = 0; k < n; ++k)
    if (!(a[k] == b[k])) return static_cast<long>(k);
  return a.size() == b.size() ? -1 : static_cast<long>(n);
}

struct Extremes {
  double lo = INFINITY, hi = -INFINITY;
  void add(double v) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
};

// What one whole run observed.
struct Observed : sim_test::CallObserver {
  std::vector<Call> log;  // calls of the phase being observed
  std::vector<Call> init_calls, end_calls;
  std::map<int, std::vector<Call>> period_calls;  // kept for a few periods
  int periods = 0;
  std::vector<double> recorded_times;            // model times of the recorder calls
  std::map<int, std::vector<std::vector<double>>> recorded;  // recorder -> rows of inputs
  double h_seen_at_init[5] = {}, h_before_first_period[5] = {};
  int updates_with_other_step = 0;
  std::vector<std::string> count_mismatches;
  std::vector<double> q_reference;  // Node_22 after each period
  std::vector<int> step_length_wrong_after_period;
  std::string first_non_finite;
  double worst_current_sum = 0, largest_current = 0, worst_voltage_sum = 0;
  Extremes d_regulator, q_regulator, duty, angle_sample;

  void before(const Call& call, python_block* record) override {
    log.push_back(call);
    if (call.flag == FLAG_INIT && is_continuous(call.block))
      h_seen_at_init[call.block - 19] = record->realPar[0];
    if (call.flag == FLAG_UPDATE && record->realPar[0] != 2e-5) ++updates_with_other_step;
    if (call.flag == FLAG_OUTPUT && call.block >= 84 && call.block <= 86) {
      std::vector<double> row;
      for (int i = 0; i < record->nin; ++i) row.push_back(*static_cast<double*>(record->u[i]));
      recorded[call.block].push_back(row);
      if (call.block == 84) recorded_times.push_back(get_run_time());
    }
  }

  void check_counts(int period) {
    int counts[kBlocks][5] = {};
    for (const auto& c : log) ++counts[c.block][c.flag];
    for (int n = 0; n < kBlocks; ++n) {
      const int outputs = is_continuous(n) || in_sub_step_set(n) ? 11 : 1;
      const int updates = is_continuous(n) ? 10 : 0;
      if (counts[n][FLAG_OUTPUT] != outputs || counts[n][FLAG_UPDATE] != updates ||
          counts[n][FLAG_INIT] != 0 || counts[n][FLAG_END] != 0)
        count_mismatches.push_back("period " + std::to_string(period) + " block " +
                                   std::to_string(n));
    }
  }

  // Invariants of the closed loop, checked after every period.
  void check_signals(int period) {
    for (int n = 0; n < kBlocks && first_non_finite.empty(); ++n)
      for (int j = 0; j < block_pmsm_sim_boucle_courant[n].nout; ++j)
        if (!std::isfinite(signal(n, j)))
          first_non_finite = "output " + std::to_string(j) + " of block " + std::to_string(n) +
                             " in period " + std::to_string(period);
    const double ia = signal(21, 0), ib = signal(22, 0), ic = signal(23, 0);
    worst_current_sum = std::max(worst_current_sum, std::fabs(ia + ib + ic));
    largest_current = std::max({largest_current, std::fabs(ia), std::fabs(ib), std::fabs(ic)});
    worst_voltage_sum =
        std::max(worst_voltage_sum, std::fabs(signal(45, 0) + signal(45, 1) + signal(45, 2)));
    d_regulator.add(signal(82, 0));
    q_regulator.add(signal(83, 0));
    for (int n : {63, 64, 65}) duty.add(signal(n, 0));
    angle_sample.add(signal(87, 0));
    q_reference.push_back(signal(62, 0));
    for (int n : kContinuous)
      if (block_pmsm_sim_boucle_courant[n].realPar[0] != 2e-5)
        step_length_wrong_after_period.push_back(period);
  }
};

class Simulation : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new orvel_test::TempWorkingDir;
    run_ = new Observed;
    Observed& r = *run_;
    sim_test::set_observer(&r);
    const double tsamp = pmsm_sim_boucle_courant_get_tsamp();
    double T = 0;
    orvel_test::set_run_time(T);
    pmsm_sim_boucle_courant_init();
    r.init_calls.swap(r.log);
    for (int n : kContinuous) r.h_before_first_period[n - 19] = block_pmsm_sim_boucle_courant[n].realPar[0];
    // The main program's loop for -f 1: T accumulates, 5001 periods.
    while (T < 1.0) {
      ++r.periods;
      r.log.clear();
      pmsm_sim_boucle_courant_isr(T);
      r.check_counts(r.periods);
      r.check_signals(r.periods);
      if (r.periods <= 2 || r.periods == 5001) r.period_calls[r.periods] = r.log;
      T += tsamp;
      orvel_test::set_run_time(T);
    }
    r.log.clear();
    pmsm_sim_boucle_courant_end();
    r.end_calls.swap(r.log);
    sim_test::set_observer(nullptr);
  }
  static void TearDownTestSuite() {
    delete run_;
    delete dir_;
  }
  const Observed& run() { return *run_; }
  const std::filesystem::path& dir() { return dir_->path(); }

 private:
  static Observed* run_;
  static orvel_test::TempWorkingDir* dir_;
};
Observed* Simulation::run_ = nullptr;
orvel_test::TempWorkingDir* Simulation::dir_ = nullptr;

// The end pass runs last first, so that a block ends before the blocks it
// may rely on.
TEST_F(Simulation, InitCallsEveryBlockOnceInTableOrderAndEndInReverse) {
  EXPECT_EQ(run().init_calls, every_block(FLAG_INIT));
  std::vector<Call> ends = every_block(FLAG_END);
  std::reverse(ends.begin(), ends.end());
  EXPECT_EQ(run().end_calls, ends);
}

TEST_F(Simulation, EveryPeriodIsTheOuterPassThenTenSubSteps) {
  ASSERT_EQ(run().periods, 5001);
  const auto expected = expected_period();
  for (const auto& [period, calls] : run().period_calls) {
    const long at = first_difference(calls, expected);
    EXPECT_EQ(at, -1) << "period " << period << " differs at call " << at << ": got "
                      << describe(calls, at < 0 ? 0 : at) << "expected "
                      << describe(expected, at < 0 ? 0 : at);
  }
}

TEST_F(Simulation, FlagCountsPerPeriodInEveryPeriod) {
  // 11 output calls for the sub-step set and the continuous blocks, 10
  // updates for the continuous blocks, one output call for everything else.
  EXPECT_TRUE(run().count_mismatches.empty())
      << run().count_mismatches.size() << " mismatches, first: " << run().count_mismatches.front();
}

TEST_F(Simulation, StepLengthIsWrittenBeforeTheFirstUpdateOfEveryPeriod) {
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(run().h_seen_at_init[k], 0) << "block " << 19 + k << " at init";
    EXPECT_EQ(run().h_before_first_period[k], 0) << "block " << 19 + k << " before period 1";
  }
  EXPECT_EQ(run().updates_with_other_step, 0);
  EXPECT_TRUE(run().step_length_wrong_after_period.empty())
      << "first in period " << run().step_length_wrong_after_period.front();
}

TEST_F(Simulation, QCurrentReferenceReadsThePotentiometerOnePeriodLate) {
  const auto& q = run().q_reference;
  ASSERT_EQ(q.size(), 5001u);
  EXPECT_EQ(q[0], 0);
  EXPECT_EQ(std::count(q.begin() + 1, q.end(), 0.1220703125), 5000) << "500 * 8 / 32768";
}

// Invariants over 1 s of the closed loop:
// - The inverter's phase voltages sum to zero, (2a-b-c) + (2b-a-c) + (2c-a-b),
//   so only rounding is left (|v| <= 32, a few ulp).
// - The back-EMF shapes sum to zero up to the decimal phase shifts, and the
//   three phase models are the same linear system started at 0; so the sum of
//   the currents obeys that system driven by rounding alone and stays at the
//   rounding level while the currents themselves are large.
// - The regulators are limited to +-3.3; the duty ratios fed to the inverter
//   are (1024 d + 1024) / 2048 with d in [-1, 1], so within [0, 1]; the angle
//   sample is (angle / pi + 1) * 16384 with the wrapped angle in [-pi, pi].
// - Nothing diverges: every signal stays finite.
TEST_F(Simulation, ClosedLoopInvariantsOverOneSecond) {
  const Observed& r = run();
  EXPECT_TRUE(r.first_non_finite.empty()) << r.first_non_finite;
  EXPECT_LE(r.worst_voltage_sum, 1e-12);
  EXPECT_GT(r.largest_current, 1) << "the loop must drive real currents for the balance to mean something";
  EXPECT_LE(r.worst_current_sum, 1e-9 * r.largest_current);
  for (const Extremes* e : {&r.d_regulator, &r.q_regulator}) {
    EXPECT_GE(e->lo, -3.3);
    EXPECT_LE(e->hi, 3.3);
  }
  EXPECT_GE(r.duty.lo, 0);
  EXPECT_LE(r.duty.hi, 1);
  EXPECT_GE(r.angle_sample.lo, 0);
  EXPECT_LE(r.angle_sample.hi, 32768);
}

// Each recorder writes one row per period with the model time and the values
// its inputs held when it ran.
TEST_F(Simulation, RecordingsHoldEveryPeriodWithItsTimeAndValues) {
  const Observed& r = run();
  const std::map<int, std::string> names = {{84, "plot3"}, {85, "plot1"}, {86, "plot2"}};
  for (const auto& [block, name] : names) {
    std::ifstream in(dir() / (name + ".csv"));
    std::string line;
    ASSERT_TRUE(std::getline(in, line)) << name;
    const auto& rows = r.recorded.at(block);
    ASSERT_EQ(rows.size(), 5001u);
    std::size_t k = 0;
    for (; std::getline(in, line); ++k) {
      ASSERT_LT(k, rows.size()) << name << " has too many rows";
      std::istringstream fields(line);
      std::string field;
      std::getline(fields, field, ',');
      ASSERT_EQ(std::strtod(field.c_str(), nullptr), r.recorded_times[k]) << name << " row " << k;
      for (double expected : rows[k]) {
        ASSERT_TRUE(std::getline(fields, field, ','));
        ASSERT_EQ(std::strtod(field.c_str(), nullptr), expected) << name << " row " << k;
      }
    }
    EXPECT_EQ(k, 5001u) << name;
  }
}

}  // namespace
