/*
 * Checks a decoder that turns three Hall signals into a sector from 0 to 5 and an error output,
 * with a mode parameter choosing between two tables. All eight codes are tried in both modes,
 * followed by unusual input levels, the flags that compute, and the way back from an error. The
 * outputs live in the record, so a held sector is simply the value left there by an earlier call.
 */
#include <gtest/gtest.h>

#include <limits>
#include <ostream>

#include "blocks.h"
#include "block_under_test.hpp"
#include "protocol_checks.hpp"

namespace {

using orvel_test::BlockUnderTest;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct HallCase {
  double a, b, c;
  int mode;
  double pos;  // -1: pos must keep its previous value and error becomes 1
};
void PrintTo(const HallCase& c, std::ostream* os) {
  *os << "(" << c.a << ", " << c.b << ", " << c.c << ") mode " << c.mode;
}
class Hall3ph2secTest : public ::testing::TestWithParam<HallCase> {};

TEST_P(Hall3ph2secTest, SectorAndError) {
  const auto c = GetParam();
  // The starting outputs 42 and 0.5 are not valid results, so the checks can tell a written value
  // from one left alone.
  BlockUnderTest b({c.a, c.b, c.c}, {42, 0.5}, {}, {c.mode});
  hall3ph2sec(FLAG_OUTPUT, b.record());
  if (c.pos < 0) {
    EXPECT_EQ(b.output(0), 42) << "pos holds on an impossible code";
    EXPECT_EQ(b.output(1), 1);
  } else {
    EXPECT_EQ(b.output(0), c.pos);
    EXPECT_EQ(b.output(1), 0);
  }
}

// Every code in both tables; walking the sectors 0..5 visits the codes
// 1, 5, 4, 6, 2, 3 (normal) and 1, 3, 2, 6, 4, 5 (inverted).
INSTANTIATE_TEST_SUITE_P(
    AllCodes, Hall3ph2secTest,
    ::testing::Values(HallCase{0, 0, 0, 0, -1}, HallCase{1, 0, 0, 0, 0}, HallCase{0, 1, 0, 0, 4},
                      HallCase{1, 1, 0, 0, 5}, HallCase{0, 0, 1, 0, 2}, HallCase{1, 0, 1, 0, 1},
                      HallCase{0, 1, 1, 0, 3}, HallCase{1, 1, 1, 0, -1},
                      HallCase{0, 0, 0, 1, -1}, HallCase{1, 0, 0, 1, 0}, HallCase{0, 1, 0, 1, 2},
                      HallCase{1, 1, 0, 1, 1}, HallCase{0, 0, 1, 1, 4}, HallCase{1, 0, 1, 1, 5},
                      HallCase{0, 1, 1, 1, 3}, HallCase{1, 1, 1, 1, -1}));

// Anything but 0 is high: fractions, negatives, NaN; any non-zero mode inverts.
INSTANTIATE_TEST_SUITE_P(
    Levels, Hall3ph2secTest,
    ::testing::Values(HallCase{0.5, 0, 0.5, 0, 1}, HallCase{-1, 0, 1, 0, 1},
                      HallCase{kNaN, 0, 1, 0, 1}, HallCase{-0.0, 1, 0, 0, 4},
                      HallCase{1, 0, 1, -3, 5}, HallCase{1, 0, 1, 7, 5}));

TEST(Hall3ph2sec, ComputesInInitAndEndAndIgnoresUpdate) {
  for (int flag : {FLAG_INIT, FLAG_END}) {
    BlockUnderTest b({1, 0, 1}, {9, 9}, {}, {0});
    hall3ph2sec(flag, b.record());
    EXPECT_EQ(b.output(0), 1) << "flag " << flag;
    EXPECT_EQ(b.output(1), 0);
  }
  BlockUnderTest b({1, 0, 1}, {9, 9}, {}, {0});
  orvel_test::expect_flags_ignored(hall3ph2sec, b, {FLAG_UPDATE, 0, 5, -1});
}

TEST(Hall3ph2sec, ErrorClearsAgainWithTheNextValidCode) {
  BlockUnderTest b({1, 1, 0}, {0, 0}, {}, {0});
  hall3ph2sec(FLAG_OUTPUT, b.record());
  // All signals high is code 7, which raises the error while the output keeps sector 5 from the
  // call before. Lowering the middle signal then gives code 5, which writes sector 1 and clears
  // the error.
  b.input(0) = b.input(1) = b.input(2) = 1;
  hall3ph2sec(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), 5);
  EXPECT_EQ(b.output(1), 1);
  b.input(1) = 0;
  hall3ph2sec(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), 1);
  EXPECT_EQ(b.output(1), 0);
}

}  // namespace
