// Model programs built from small diagrams (by orvel_add_model_program at
// build time) run, and their recordings hold the values worked out by hand
// from the block definitions and the module's passes.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "subprocess.hpp"
#include "temp_working_dir.hpp"

namespace {

using Rows = std::vector<std::vector<double>>;

// Runs a program for `periods` periods in a fresh directory and reads the
// recording it leaves there (header line checked, then one row per period).
Rows run_and_read(const std::string& program, const std::string& recording, double final_time,
                  std::size_t columns) {
  orvel_test::TempWorkingDir dir;
  const auto r = orvel_test::run_program({program, "-f", std::to_string(final_time)});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  std::istringstream in(orvel_test::read_file(dir.path() / (recording + ".csv")));
  std::string line;
  std::getline(in, line);
  std::string header = "time";
  for (std::size_t i = 1; i < columns; ++i) header += ",u" + std::to_string(i);
  EXPECT_EQ(line, header);
  Rows rows;
  while (std::getline(in, line)) {
    std::vector<double> row;
    std::istringstream fields(line);
    std::string f;
    while (std::getline(fields, f, ',')) row.push_back(std::stod(f));
    EXPECT_EQ(row.size(), columns) << line;
    rows.push_back(row);
  }
  return rows;
}

// The same blocks in the order of the file (sink first) and in dataflow
// order: 3 -> x2 -> +3. Listed, each reader runs before its writer, so the
// sum reaches the recorder one period late per stage: 0, 3 (= 0 + 3), 9.
TEST(GeneratedModels, ListedOrderReadsSignalsOfThePreviousPeriod) {
  const Rows rows = run_and_read(GEN_LISTED, "gen_listed", 2.0, 2);
  const Rows expected = {{0, 0}, {0.5, 3}, {1.0, 9}, {1.5, 9}};
  EXPECT_EQ(rows, expected);
}

TEST(GeneratedModels, DataflowOrderRunsWritersFirst) {
  const Rows rows = run_and_read(GEN_DATAFLOW, "gen_dataflow", 2.0, 2);
  const Rows expected = {{0, 9}, {0.5, 9}, {1.0, 9}, {1.5, 9}};
  EXPECT_EQ(rows, expected);
}

// count = 1 + last, last = the count of the previous period (initially 10):
// FLAG_UPDATE after the output pass moves the delay on by one period.
TEST(GeneratedModels, DelayInAFeedbackLoopAdvancesOncePerPeriod) {
  const Rows rows = run_and_read(GEN_DELAY, "gen_delay", 1.5, 3);
  ASSERT_EQ(rows.size(), 6u);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    EXPECT_EQ(rows[k][0], 0.25 * static_cast<double>(k));
    EXPECT_EQ(rows[k][1], 11.0 + static_cast<double>(k)) << "count in period " << k;
    EXPECT_EQ(rows[k][2], 10.0 + static_cast<double>(k)) << "delayed count in period " << k;
  }
}

// dx/dt = 2 over periods of 0.25 s in four sub-steps of 0.0625 s: x gains
// 0.125 per sub-step. The integrator's output signal holds the value of the
// last round (three sub-steps into the period), and the gain of the sub-step
// set follows it there; outside the set it would lag a whole period.
TEST(GeneratedModels, SubStepSetRunsInEveryRoundOfTheLoop) {
  const Rows rows = run_and_read(GEN_SUBSTEPS, "gen_substeps", 1.5, 3);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0][1], 0.0);
  EXPECT_EQ(rows[0][2], 0.0);
  for (std::size_t k = 1; k < rows.size(); ++k) {
    const double x = 0.5 * static_cast<double>(k) - 0.125;
    EXPECT_NEAR(rows[k][1], x, 1e-12) << "period " << k;
    EXPECT_NEAR(rows[k][2], x, 1e-12) << "period " << k;
  }
}

// Blocks with rates run only in their periods and hold their outputs in
// between; a slow block's discrete state advances once per tick, over its
// own period. Period p of 1 ms, worked out from the diagram's closed forms.
TEST(GeneratedModels, SlowBlocksRunOnTheirTicksAndHoldInBetween) {
  const int periods = 95;
  const Rows rows = run_and_read(GEN_RATES, "gen_rates", periods * 0.001 - 0.0005, 5);  // u1..u4
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(periods));
  double t = 0, acc = 0, ramp = 0;
  for (int p = 0; p < periods; ++p) {
    const double slow = p / 10 + 1;
    // Before its first tick a block shows what its init computed (1 + 0).
    const double late = p < 3 ? 1 : (p - 3) / 10 + 1;
    acc = slow + acc;
    if (p % 10 == 0 && p > 0) ramp = ramp + 1.0 * 0.01 * 1.0;  // x + K T u, T = 10 ms
    EXPECT_EQ(rows[p], (std::vector<double>{t, slow, late, acc, ramp})) << "period " << p;
    t = t + 0.001;
  }
  // -L shows each block's rate.
  {
    orvel_test::TempWorkingDir dir;
    ASSERT_EQ(orvel_test::run_program({GEN_RATES, "-f", "0.0025"}).exit_status, 0);
    const std::string named = orvel_test::read_file(dir.path() / "gen_rates_named.csv");
    EXPECT_EQ(named.substr(0, named.find('\n')), "time,slow_count,acc,\"odd,\"\"name\"");
    EXPECT_EQ(named.substr(named.find('\n') + 1), "0,1,1,7\n0.001,1,2,7\n0.002,1,3,7\n");
  }
  const auto listed = orvel_test::run_program({GEN_RATES, "-L"});
  EXPECT_NE(listed.out.find("block late_add (addition), every 10 periods (0.01 s) from period 3\n"),
            std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("block one (constant)\n"), std::string::npos);
  // and the diagram's parameters with their values.
  EXPECT_NE(listed.out.find("signals\nparameter slow = 10\nblock "), std::string::npos) << listed.out;
}

}  // namespace
