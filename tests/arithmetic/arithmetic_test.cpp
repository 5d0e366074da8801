/*
 * Calls the constant, Div and prod dispatchers directly, each on a BlockUnderTest built from its
 * inputs, its starting outputs and, for constant, a real parameter. A new block for each flag
 * shows which phases compute, and expect_flags_ignored then takes the flags that must do nothing.
 * Wherever a write is expected, the starting output differs from the result, so a skipped write
 * fails the comparison.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

#include "blocks.h"
#include "block_under_test.hpp"
#include "protocol_checks.hpp"

namespace {

using orvel_test::BlockUnderTest;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Constant, WritesItsValueInInitOutputAndEnd) {
  for (int flag : {FLAG_INIT, FLAG_OUTPUT, FLAG_END}) {
    BlockUnderTest b({}, {0}, {1024});
    constant(flag, b.record());
    EXPECT_EQ(b.output(0), 1024) << "flag " << flag;
  }
  BlockUnderTest b({}, {7}, {1024});
  orvel_test::expect_flags_ignored(constant, b, {0, 5, -1, FLAG_UPDATE});
}

struct DivCase {
  double num, den, before, expected;
};
void PrintTo(const DivCase& c, std::ostream* os) {
  *os << c.num << " / " << c.den << " (output was " << c.before << ")";
}
class DivTest : public ::testing::TestWithParam<DivCase> {};

TEST_P(DivTest, QuotientAndZeroDivisorRule) {
  const auto c = GetParam();
  BlockUnderTest b({c.num, c.den}, {c.before});
  Div(FLAG_OUTPUT, b.record());
  // NaN compares unequal even to itself, so EXPECT_EQ could not pass for an expected NaN.
  if (std::isnan(c.expected)) EXPECT_TRUE(std::isnan(b.output(0)));
  else EXPECT_EQ(b.output(0), c.expected);
}
// A zero divisor of either sign gives 1 if the numerator is zero too, and otherwise leaves the
// output alone, even for a NaN or infinite numerator: 0 / -0 turns 7 into 1, 5 / -0 keeps 7. A NaN
// divisor does not count as zero.
INSTANTIATE_TEST_SUITE_P(Cases, DivTest,
                         ::testing::Values(DivCase{6, 3, 0, 2}, DivCase{0, 0, 7, 1},
                                           DivCase{0, -0.0, 7, 1}, DivCase{-0.0, 0, 7, 1},
                                           DivCase{5, 0, 0, 0},      // never written: stays 0
                                           DivCase{5, 0, 7, 7},      // keeps the last quotient
                                           DivCase{5, -0.0, 7, 7},
                                           DivCase{kNaN, 0, 7, 7},
                                           DivCase{INFINITY, 0, 7, 7},
                                           DivCase{0, kNaN, 7, kNaN},
                                           DivCase{1, 32768, 0, 0.000030517578125}));

TEST(Div, WritesNothingOutsideTheOutputPhase) {
  BlockUnderTest b({6, 3}, {0});
  orvel_test::expect_flags_ignored(Div, b, {FLAG_INIT, FLAG_UPDATE, FLAG_END, 0, 5, -1});
}

TEST(Prod, MultipliesInputsInOrderInEveryComputingPhase) {
  for (int flag : {FLAG_INIT, FLAG_OUTPUT, FLAG_END}) {
    BlockUnderTest b({0.5, 1024}, {0});
    prod(flag, b.record());
    EXPECT_EQ(b.output(0), 512) << "flag " << flag;
  }
  // Input order fixes the rounding: (1e308 * 10) * 0.1 overflows first.
  BlockUnderTest overflow({1e308, 10, 0.1}, {0});
  // Taking 10 * 0.1 first would give 1 and then the finite 1e308.
  prod(FLAG_OUTPUT, overflow.record());
  EXPECT_EQ(overflow.output(0), INFINITY);

  // Without inputs the result is the empty product 1, which still replaces the old 5.
  BlockUnderTest none({}, {5});
  prod(FLAG_OUTPUT, none.record());
  EXPECT_EQ(none.output(0), 1.0);

  BlockUnderTest b({2, 3}, {9});
  orvel_test::expect_flags_ignored(prod, b, {0, 5, -1, FLAG_UPDATE});
}

}  // namespace
