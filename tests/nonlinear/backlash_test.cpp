/*
 * Runs backlash over input sequences and compares the output after each step, then checks which
 * parameters init refuses. The output is the block's memory: each expected value depends on the
 * one before it, so the inputs of a case must be applied in order to one record.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "blocks.h"
#include "init_refusal.hpp"

namespace {

using orvel_test::BlockUnderTest;

struct BacklashCase { double width, initial; std::vector<double> u, expected; };

// With half the width h, the output moves to u - h when that lies above it, to u + h when that
// lies below it, and otherwise stays. For width 4 from 10: 12 - 2 = 10 leaves it, 7 + 2 = 9 pulls
// it down, and 8 is inside the play.
TEST(Backlash, OutputFollowsOnlyWhenAnEdgeOfThePlayIsPushed) {
  const BacklashCase cases[] = {
      // play 2 (half 1) around an output starting at 0
      {2, 0, {0.5, 1.5, 3, 2.5, 1, 0, -1, NAN, 0.5},
             {0, 0.5, 2, 2, 2, 1, 0, 0, 0}},
      {0, 1, {3, -2, NAN}, {3, -2, -2}} /* no play: the input passes */,
      {4, 10, {10, 12, 7, 8}, {10, 10, 9, 9}}};
  for (const auto& c : cases) {
    BlockUnderTest b({0}, {99}, {c.width, c.initial});
    orvel_test::init_accepted(backlash, b);
    EXPECT_EQ(b.output(0), c.initial);
    for (std::size_t k = 0; k < c.u.size(); ++k) {
      b.input(0) = c.u[k];
      backlash(FLAG_OUTPUT, b.record());
      EXPECT_EQ(b.output(0), c.expected[k]) << "width " << c.width << " at k = " << k;
    }
    backlash(FLAG_END, b.record());
  }
}

TEST(Backlash, RefusesBadParameters) {
  orvel_test::expect_refusals(backlash, "backlash", {
      {"negative width", {0}, {0}, {-1, 0}, {}, "", "parameter width (realPar[0]) = -1 is negative"},
      {"NaN width", {0}, {0}, {NAN, 0}, {}, "", "parameter width (realPar[0]) is nan"},
      {"infinite initial", {0}, {0}, {1, -INFINITY}, {}, "", "parameter initial (realPar[1]) is -inf"},
      {"two outputs", {0}, {0, 0}, {1, 0}, {}, "", "expects 1 input and 1 output"}});
}

}  // namespace
