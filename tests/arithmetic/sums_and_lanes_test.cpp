/*
 * Checks the two-input and the three-lane blocks, each kind through one parameterised test that
 * receives the dispatcher as part of its case. The two kinds compute in different phases: init,
 * output and end for two inputs, output and update for three lanes, so each test passes its own
 * list to expect_flags_ignored. A last test fills a python_block by hand, because it needs one
 * lane's output to share memory with another lane's input.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "blocks.h"
#include "block_under_test.hpp"
#include "protocol_checks.hpp"

namespace {

using orvel_test::BlockUnderTest;
using orvel_test::Dispatcher;

struct TwoInputCase {
  const char* name;
  Dispatcher block;
  double u1, u2, expected;
};
// GoogleTest finds this overload by argument-dependent lookup and uses it to show the case when a
// test fails.
void PrintTo(const TwoInputCase& c, std::ostream* os) { *os << c.name << "(" << c.u1 << ", " << c.u2 << ")"; }
class TwoInputBlock : public ::testing::TestWithParam<TwoInputCase> {};

TEST_P(TwoInputBlock, ComputesInInitOutputAndEndAndIgnoresOtherFlags) {
  const auto c = GetParam();
  for (int flag : {FLAG_INIT, FLAG_OUTPUT, FLAG_END}) {
    BlockUnderTest b({c.u1, c.u2}, {0});
    c.block(flag, b.record());
    EXPECT_EQ(b.output(0), c.expected) << c.name << " flag " << flag;
  }
  // No case expects 42, so a computation under an ignored flag would change the output.
  BlockUnderTest b({c.u1, c.u2}, {42});
  orvel_test::expect_flags_ignored(c.block, b, {0, 5, -1, FLAG_UPDATE});
}
// In double arithmetic 0.1 + 0.2 rounds to the neighbour just above 0.3, so the exact comparison
// also fixes the rounding.
INSTANTIATE_TEST_SUITE_P(Cases, TwoInputBlock,
                         ::testing::Values(TwoInputCase{"soustraction", soustraction, 3, 5, -2},
                                           TwoInputCase{"addition", addition, 3, 5, 8},
                                           TwoInputCase{"addition", addition, 0.1, 0.2,
                                                        0.30000000000000004}));

struct LaneCase {
  const char* name;
  Dispatcher block;
  double y1, y2, y3;
};
void PrintTo(const LaneCase& c, std::ostream* os) { *os << c.name; }
class ThreeLaneBlock : public ::testing::TestWithParam<LaneCase> {};

TEST_P(ThreeLaneBlock, ComputesOnOutputAndUpdateOnly) {
  const auto c = GetParam();
  for (int flag : {FLAG_OUTPUT, FLAG_UPDATE}) {
    BlockUnderTest b({1, 2, 3, 4, 5, 6}, {0, 0, 0});
    c.block(flag, b.record());
    EXPECT_EQ(b.output(0), c.y1) << c.name;
    EXPECT_EQ(b.output(1), c.y2) << c.name;
    EXPECT_EQ(b.output(2), c.y3) << c.name;
  }
  BlockUnderTest b({1, 2, 3, 4, 5, 6}, {0, 0, 0});
  orvel_test::expect_flags_ignored(c.block, b, {FLAG_INIT, FLAG_END, 0, 5, -1});
}
// The lanes take the inputs in pairs (1, 2), (3, 4) and (5, 6): the products are 2, 12 and 30, and
// the differences are all -1.
INSTANTIATE_TEST_SUITE_P(Cases, ThreeLaneBlock,
                         ::testing::Values(LaneCase{"mult_prod_function", mult_prod_function, 2,
                                                    12, 30},
                                           LaneCase{"mult_sub_function", mult_sub_function, -1,
                                                    -1, -1}));

TEST(ThreeLaneBlock, EachLaneReadsItsInputsJustBeforeWriting) {
  // Lane 1's output feeds lane 2's first input: lane 2 sees the new value.
  double s[6] = {2, 3, 0, 10, 4, 5}, o2 = 0, o3 = 0;
  void* u[] = {&s[0], &s[1], &s[2], &s[3], &s[4], &s[5]};
  // y[0] and u[2] both point at s[2], which starts at 0. Lane 1 stores 2 * 3 = 6 there and lane 2
  // then computes 6 * 10 = 60; reading all inputs up front would give 0 * 10 = 0.
  void* y[] = {&s[2], &o2, &o3};
  int nx[2] = {0, 0};
  python_block rec{};
  rec.nin = 6;
  rec.nout = 3;
  rec.nx = nx;
  rec.u = u;
  rec.y = y;
  // The field is a non-const pointer, hence the cast; writing through it to the literal would be
  // undefined behaviour.
  rec.str = const_cast<char*>("");
  mult_prod_function(FLAG_OUTPUT, &rec);
  EXPECT_EQ(s[2], 6);
  EXPECT_EQ(o2, 60);
  EXPECT_EQ(o3, 20);
}

}  // namespace
