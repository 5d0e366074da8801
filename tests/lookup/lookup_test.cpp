/*
 * Checks the 1-D and 2-D table blocks against values worked out by hand, at, between and beyond
 * the breakpoints. The 1-D interval search is also compared with a plain scan, reusing one block
 * over long input sequences so that what it remembers from the last call is exercised. Real
 * parameters carry the breakpoints followed by the table values; integer parameters carry the
 * table size and the ends mode. Bad tables must be refused at init with an exact message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "block_steps.hpp"
#include "blocks.h"
#include "protocol_checks.hpp"

namespace {

using orvel_test::BlockUnderTest;
using orvel_test::Refusal;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// x = {0, 1, 3}, y = {1, 3, -1}: slopes 2 on [0, 1] and -2 on [1, 3].
struct Case1d {
  double u;
  int ends;  // 0 clip, 1 extrapolate
  double expected;
};
class Lookup1d : public ::testing::TestWithParam<Case1d> {};

TEST_P(Lookup1d, AtAndBetweenBreakpointsAndBeyond) {
  const auto& c = GetParam();
  // The three x values come first and the three y values after them; the 3 in the integer
  // parameters tells the block where to split.
  BlockUnderTest b({c.u}, {0}, {0, 1, 3, 1, 3, -1}, {3, c.ends});
  orvel_test::init_ok(lookup_1d, b);
  lookup_1d(FLAG_OUTPUT, b.record());
  // Some rows expect NaN, which EXPECT_EQ could never match because NaN is unequal to itself.
  orvel_test::expect_same({b.output(0)}, {c.expected});
  lookup_1d(FLAG_END, b.record());
}
// Beyond the table, mode 1 continues the end segment: at u = 5 it gives -1 - 2 * (5 - 3) = -5, and
// at u = -1 it gives 1 + 2 * (-1) = -1. Both infinities lead to -infinity, as the curve rises from
// the left end and falls towards the right.
INSTANTIATE_TEST_SUITE_P(
    Cases, Lookup1d,
    ::testing::Values(
        // at the breakpoints: the table values exactly
        Case1d{0, 0, 1}, Case1d{1, 0, 3}, Case1d{3, 0, -1}, Case1d{3, 1, -1}, Case1d{0, 1, 1},
        // between
        Case1d{0.5, 0, 2}, Case1d{0.25, 1, 1.5}, Case1d{2, 0, 1}, Case1d{1.5, 0, 2}, Case1d{2.5, 1, 0},
        // beyond, clipped and extrapolated along the end segments
        Case1d{-1, 0, 1}, Case1d{-1, 1, -1}, Case1d{5, 0, -1}, Case1d{5, 1, -5}, Case1d{3.5, 1, -2},
        // non-finite inputs
        Case1d{kInf, 0, -1}, Case1d{-kInf, 0, 1}, Case1d{kInf, 1, -kInf}, Case1d{-kInf, 1, -kInf},
        Case1d{kNaN, 0, kNaN}, Case1d{kNaN, 1, kNaN}));

// The last segment has slope 0, and 0 times infinity is NaN in floating point, so a plain blend
// would not give the 7 expected here.
TEST(Lookup1d, FlatEndSegmentExtrapolatesAnInfiniteInputToItsValue) {
  BlockUnderTest b({kInf}, {0}, {0, 1, 2, 5, 7, 7}, {3, 1});
  orvel_test::init_ok(lookup_1d, b);
  lookup_1d(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), 7);
  lookup_1d(FLAG_END, b.record());
}

// A second implementation: a linear scan for the interval, the same blend.
double scan_1d(const std::vector<double>& x, const std::vector<double>& y, double u) {
  const std::size_t n = x.size();
  // The ends are clipped, so this matches the block in ends mode 0 only. The two returns also
  // bound the scan: past them u is below the last breakpoint, so the loop stops inside the table.
  // u must not be NaN, which passes both tests and would never stop it.
  if (u <= x[0]) return y[0];
  if (u >= x[n - 1]) return y[n - 1];
  std::size_t i = 0;
  while (!(u < x[i + 1])) ++i;
  // Callers compare with exact equality, so a rearranged formula that rounds differently could
  // fail them. At a breakpoint the scan has moved on to the interval starting there, so t is 0 and
  // the table value comes back unchanged.
  const double t = (u - x[i]) / (x[i + 1] - x[i]);
  return y[i] + t * (y[i + 1] - y[i]);
}

TEST(Lookup1d, SearchFindsTheSameIntervalAsAScanWhateverTheInputPath) {
  // 100 unevenly spaced breakpoints; inputs that creep, jump and reverse,
  // so every path of the search (last interval, neighbour, halving) is taken.
  std::vector<double> x, y;
  for (int i = 0; i < 100; ++i) {
    // Gaps widen from 1.01 at the start to 2.97 at the end, where x reaches 197.01.
    x.push_back(i * i * 0.01 + i);
    y.push_back(std::sin(i * 0.37) * 10);
  }
  std::vector<double> par = x;
  par.insert(par.end(), y.begin(), y.end());
  BlockUnderTest b({0}, {0}, par, {100, 0});
  orvel_test::init_ok(lookup_1d, b);
  std::vector<double> inputs;
  // Runs from -5 to about 205, past both ends of the table. The 0.07 step is far below the
  // smallest gap, so successive inputs share an interval or move to the next one.
  for (int k = 0; k < 3000; ++k) inputs.push_back(k * 0.07 - 5);           // creeping up
  // Steps of 37.3, wrapped at 210, skip many intervals at a time.
  for (int k = 0; k < 500; ++k) inputs.push_back(std::fmod(k * 37.3, 210)); // jumping
  for (int k = 3000; k > 0; --k) inputs.push_back(k * 0.07 - 5);           // creeping down
  for (double v : x) inputs.push_back(v);                                   // every breakpoint
  for (double u : inputs) {
    // The same block serves all inputs without a new init, so a search starts from whatever the
    // previous input left behind.
    b.input(0) = u;
    lookup_1d(FLAG_OUTPUT, b.record());
    ASSERT_EQ(b.output(0), scan_1d(x, y, u)) << "u = " << u;
  }
  lookup_1d(FLAG_END, b.record());
}

TEST(Lookup1d, SearchAgreesWithAScanOnEverySmallTableSize) {
  for (int n = 2; n <= 17; ++n) {
    std::vector<double> x, y;
    for (int i = 0; i < n; ++i) {
      // Gaps repeat as 2.5, 2.5, 1 (0, 2.5, 5, 6, ...), which keeps x strictly increasing, as init
      // demands.
      x.push_back(i * 2 + (i % 3) * 0.5);
      y.push_back((i * 5) % 7);
    }
    std::vector<double> par = x;
    par.insert(par.end(), y.begin(), y.end());
    BlockUnderTest b({0}, {0}, par, {n, 0});
    orvel_test::init_ok(lookup_1d, b);
    // every breakpoint, every midpoint, in an order that jumps
    for (int k = 0; k < 4 * n; ++k) {
      const int i = (k * 7) % (2 * n - 1);
      // Even i stands for breakpoint i / 2, odd i for the midpoint between it and the next. The
      // largest odd i is 2n - 3, so i / 2 + 1 is at most n - 1 and stays in the table.
      const double u = i % 2 == 0 ? x[i / 2] : (x[i / 2] + x[i / 2 + 1]) / 2;
      b.input(0) = u;
      lookup_1d(FLAG_OUTPUT, b.record());
      ASSERT_EQ(b.output(0), scan_1d(x, y, u)) << "n = " << n << ", u = " << u;
    }
    lookup_1d(FLAG_END, b.record());
  }
}

// xr = {0, 1}, xc = {0, 2, 4}, z rows {0, 2, 4} and {10, 12, 20}.
struct Case2d {
  // Values on the two axes, not indexes into the table.
  double row, column;
  int ends;
  double expected;
};
class Lookup2d : public ::testing::TestWithParam<Case2d> {};
TEST_P(Lookup2d, BilinearAtAndBetweenBreakpointsAndBeyond) {
  const auto& c = GetParam();
  // Order of the real parameters: two row breakpoints, three column breakpoints, then z row by
  // row. The integers give the row count, the column count and the ends mode.
  BlockUnderTest b({c.row, c.column}, {0}, {0, 1, 0, 2, 4, 0, 2, 4, 10, 12, 20}, {2, 3, c.ends});
  orvel_test::init_ok(lookup_2d, b);
  lookup_2d(FLAG_OUTPUT, b.record());
  orvel_test::expect_same({b.output(0)}, {c.expected});
  lookup_2d(FLAG_END, b.record());
}
// Extrapolation works on both axes at once. For (-1, -2) the first cell gives -2 in row 0 and 8 in
// row 1 at that column; one step back along the rows is -2 - 10 = -12. Clipped, column 9 becomes
// 4, so row 0.5 gives (4 + 20) / 2 = 12.
INSTANTIATE_TEST_SUITE_P(
    Cases, Lookup2d,
    ::testing::Values(
        // grid points
        Case2d{0, 0, 0, 0}, Case2d{0, 4, 0, 4}, Case2d{1, 2, 0, 12}, Case2d{1, 4, 0, 20}, Case2d{1, 4, 1, 20},
        // on a grid line, between on the other axis
        Case2d{0.5, 2, 0, 7}, Case2d{1, 3, 0, 16}, Case2d{0, 1, 0, 1},
        // inside a cell: (1 - r)(1 - c') z00 + ... by hand
        // r = 0.5, column 1 (c' = 0.5 in [0, 2]): 0.25 (0 + 2 + 10 + 12) = 6
        Case2d{0.5, 1, 0, 6},
        // r = 0.25, column 3 (c' = 0.5 in [2, 4]): 0.75 * 3 + 0.25 * 16 = 6.25
        Case2d{0.25, 3, 0, 6.25},
        // clipped corners and edges
        Case2d{-1, -1, 0, 0}, Case2d{2, 5, 0, 20}, Case2d{2, 1, 0, 11}, Case2d{0.5, 9, 0, 12},
        // extrapolated: row 2 along the row segment from 1 to 2 doubles the step
        Case2d{2, 0, 1, 20}, Case2d{2, 4, 1, 36}, Case2d{0, 6, 1, 6}, Case2d{-1, -2, 1, -12},
        // NaN on either input
        Case2d{kNaN, 1, 0, kNaN}, Case2d{0.5, kNaN, 1, kNaN}));

class LookupRefusal : public ::testing::TestWithParam<Refusal> {};
TEST_P(LookupRefusal, StopsWithStatus1AndSaysWhy) { orvel_test::check_refusal(GetParam()); }
// Entry numbers in the messages count from zero within the named array, not within the whole
// parameter list. The expected count is 2n for a 1-D table, and rows + columns + rows * columns
// for a 2-D one: 2 + 2 + 4 = 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, LookupRefusal,
    ::testing::Values(
        Refusal{"1d repeated breakpoint", lookup_1d, 1, {0, 1, 1, 0, 1, 2}, {3, 0},
                "lookup_1d: x: not strictly increasing at entry 2 (1 then 1)"},
        Refusal{"1d decreasing", lookup_1d, 1, {0, 2, 1, 0, 1, 2}, {3, 1},
                "lookup_1d: x: not strictly increasing at entry 2 (2 then 1)"},
        Refusal{"1d NaN breakpoint", lookup_1d, 1, {0, kNaN, 0, 1}, {2, 0},
                "lookup_1d: x: entry 1 must be finite, is nan"},
        Refusal{"1d one breakpoint", lookup_1d, 1, {0, 1}, {1, 0},
                "lookup_1d: n: needs at least 2 breakpoints, is 1"},
        Refusal{"1d count", lookup_1d, 1, {0, 1, 2, 0, 1}, {3, 0},
                "lookup_1d: real parameters: expects 6 entries, has 5"},
        Refusal{"1d ends mode", lookup_1d, 1, {0, 1, 0, 1}, {2, 2}, "lookup_1d: ends: must be 0 to 1, is 2"},
        Refusal{"1d NaN value", lookup_1d, 1, {0, 1, 0, kNaN}, {2, 0},
                "lookup_1d: y: entry 1 must be finite, is nan"},
        Refusal{"2d column breakpoints", lookup_2d, 2, {0, 1, 0, 0, 1, 2, 3, 4}, {2, 2, 0},
                "lookup_2d: x_column: not strictly increasing at entry 1 (0 then 0)"},
        Refusal{"2d row breakpoints", lookup_2d, 2, {1, 0, 0, 1, 1, 2, 3, 4}, {2, 2, 0},
                "lookup_2d: x_row: not strictly increasing at entry 1 (1 then 0)"},
        Refusal{"2d count", lookup_2d, 2, {0, 1, 0, 1, 1, 2, 3}, {2, 2, 0},
                "lookup_2d: real parameters: expects 8 entries, has 7"},
        Refusal{"2d one input", lookup_2d, 1, {0, 1, 0, 1, 1, 2, 3, 4}, {2, 2, 0},
                "lookup_2d: inputs: expects 2, has 1"}),
    [](const auto& info) { return orvel_test::test_name(info.param.label); });

TEST(Lookup, FlagsOutsideTheProtocolAndUpdateAreIgnored) {
  BlockUnderTest one({0.5}, {0}, {0, 1, 0, 1}, {2, 0});
  orvel_test::init_ok(lookup_1d, one);
  lookup_1d(FLAG_OUTPUT, one.record());
  // The lookup blocks have no update pass, so FLAG_UPDATE is listed with the unknown flags.
  orvel_test::expect_flags_ignored(lookup_1d, one, {FLAG_UPDATE, 0, 5, -1});
  lookup_1d(FLAG_END, one.record());
  BlockUnderTest two({0.5, 0.5}, {0}, {0, 1, 0, 1, 1, 2, 3, 4}, {2, 2, 1});
  orvel_test::init_ok(lookup_2d, two);
  lookup_2d(FLAG_OUTPUT, two.record());
  orvel_test::expect_flags_ignored(lookup_2d, two, {FLAG_UPDATE, 0, 5, -1});
  lookup_2d(FLAG_END, two.record());
}

}  // namespace
