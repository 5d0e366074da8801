/*
 * Checks ramp_function, which adds its input to an accumulator, truncates the sum to an integer
 * and restarts at 0 when the sum passes 32767 or leaves the 32-bit range. The output and update
 * phases each have an accumulator that outlives the block instance. Tests therefore call restart
 * for the phase they use before they rely on exact values.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "blocks.h"
#include "block_under_test.hpp"
#include "protocol_checks.hpp"

namespace {

using orvel_test::BlockUnderTest;

// The two accumulators are shared by the whole program and never reset by the
// block; a NaN sum restarts a ramp at 0, which gives each test a known start.
void restart(int flag) {
  BlockUnderTest b({std::numeric_limits<double>::quiet_NaN()}, {0});
  ramp_function(flag, b.record());
}

// Runs one call of the given phase and returns the running total the block wrote.
double step(BlockUnderTest& b, int flag, double increment) {
  b.input(0) = increment;
  ramp_function(flag, b.record());
  return b.output(0);
}

class RampPhase : public ::testing::TestWithParam<int> {};

TEST_P(RampPhase, CountsUpAndRestartsAtZeroAbove32767) {
  const int flag = GetParam();
  restart(flag);
  BlockUnderTest b({0}, {0});
  // 327 steps of 100 reach 32700, the last multiple of 100 that fits under the limit.
  for (int k = 1; k <= 327; ++k) ASSERT_EQ(step(b, flag, 100), 100.0 * k);
  EXPECT_EQ(step(b, flag, 100), 0) << "32800 > 32767: restart, excess dropped";
  EXPECT_EQ(step(b, flag, 100), 100);
  // The total is 100 here, so adding 32667 lands exactly on the limit.
  EXPECT_EQ(step(b, flag, 32667), 32767) << "32767 itself is kept";
}

// The fraction is dropped on every call and never carried over, so repeated 0.5 steps stay at 0.
// From 2, adding -4.5 gives -2.5, which truncates to -2.
TEST_P(RampPhase, FractionalIncrementsAreTruncatedAway) {
  const int flag = GetParam();
  restart(flag);
  BlockUnderTest b({0}, {0});
  for (int k = 0; k < 5; ++k) EXPECT_EQ(step(b, flag, 0.5), 0);
  EXPECT_EQ(step(b, flag, 2.9), 2);
  EXPECT_EQ(step(b, flag, -4.5), -2) << "truncation toward zero";
}

// Negative totals are kept, as -1000 shows; it is -1000 - 3e9, below -2^31, that restarts the
// ramp.
TEST_P(RampPhase, SumsOutsideThe32BitRangeRestartAtZero) {
  const int flag = GetParam();
  restart(flag);
  BlockUnderTest b({0}, {0});
  EXPECT_EQ(step(b, flag, -1000), -1000);
  EXPECT_EQ(step(b, flag, -3e9), 0);
  EXPECT_EQ(step(b, flag, 7), 7);
  EXPECT_EQ(step(b, flag, 3e9), 0);
  EXPECT_EQ(step(b, flag, std::numeric_limits<double>::infinity()), 0);
}

TEST_P(RampPhase, AllInstancesAdvanceTheSameAccumulator) {
  const int flag = GetParam();
  restart(flag);
  // Two separate records, so a total that carries from one to the other cannot be stored in the
  // block.
  BlockUnderTest first({0}, {0}), second({0}, {0});
  EXPECT_EQ(step(first, flag, 10), 10);
  EXPECT_EQ(step(second, flag, 1), 11);
  EXPECT_EQ(step(first, flag, 10), 21);
}

INSTANTIATE_TEST_SUITE_P(Phases, RampPhase, ::testing::Values(FLAG_OUTPUT, FLAG_UPDATE),
                         [](const auto& info) {
                           return std::string(info.param == FLAG_OUTPUT ? "output" : "update");
                         });

TEST(Ramp, OutputAndUpdatePhasesKeepSeparateAccumulators) {
  restart(FLAG_OUTPUT);
  restart(FLAG_UPDATE);
  BlockUnderTest b({0}, {0});
  EXPECT_EQ(step(b, FLAG_OUTPUT, 5), 5);
  EXPECT_EQ(step(b, FLAG_OUTPUT, 5), 10);
  EXPECT_EQ(step(b, FLAG_UPDATE, 5), 5);
  // 15 continues from the 10 of the output phase; the update call in between did not add to it.
  EXPECT_EQ(step(b, FLAG_OUTPUT, 5), 15);
}

TEST(Ramp, InitEndAndUnknownFlagsChangeNothing) {
  BlockUnderTest b({100}, {3});
  orvel_test::expect_flags_ignored(ramp_function, b, {FLAG_INIT, FLAG_END, 0, 5, -1});
}

}  // namespace
