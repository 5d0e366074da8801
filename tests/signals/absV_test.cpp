/*
 * Checks that absV writes the absolute value of each input to the matching output in the init,
 * output and end phases, and leaves the block alone for other flags. Outputs start from marker
 * values, so a skipped write is noticed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "blocks.h"
#include "block_under_test.hpp"
#include "protocol_checks.hpp"

namespace {

using orvel_test::BlockUnderTest;

TEST(AbsV, ClearsTheSignOfEveryInputInInitOutputAndEnd) {
  for (int flag : {FLAG_INIT, FLAG_OUTPUT, FLAG_END}) {
    BlockUnderTest b({-3, 4, -0.0, -INFINITY, -std::numeric_limits<double>::quiet_NaN()},
                     {9, 9, -9, 9, 9});
    absV(flag, b.record());
    EXPECT_EQ(b.output(0), 3) << "flag " << flag;
    EXPECT_EQ(b.output(1), 4);
    EXPECT_EQ(b.output(2), 0);
    EXPECT_FALSE(std::signbit(b.output(2))) << "-0 gives +0";
    // The infinity check also shows that the magnitude is not clamped.
    EXPECT_EQ(b.output(3), INFINITY);
    EXPECT_TRUE(std::isnan(b.output(4)));
    // A NaN has a sign bit too; the input is a negated NaN, and the block must clear that bit.
    EXPECT_FALSE(std::signbit(b.output(4)));
  }
}

TEST(AbsV, WithoutInputsWritesNothing) {
  BlockUnderTest b({}, {});  // null u and y
  orvel_test::expect_flags_ignored(absV, b, {FLAG_INIT, FLAG_OUTPUT, FLAG_END});
}

TEST(AbsV, UpdateAndUnknownFlagsAreIgnored) {
  BlockUnderTest b({-3}, {7});
  orvel_test::expect_flags_ignored(absV, b, {FLAG_UPDATE, 0, 5, -1});
}

}  // namespace
