/*
 * Checks minmax over whole input lists, with the mode string choosing smallest or largest, and
 * checks that a bad mode or an empty input list is refused.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "blocks.h"
#include "init_refusal.hpp"

namespace {

using orvel_test::BlockUnderTest;

struct MinMaxCase { std::string mode; std::vector<double> u; double expected; };

TEST(MinMax, SmallestOrLargestInputNaNWins) {
  // NaN stands first, in the middle and last, because ordered comparisons with NaN are false and a
  // plain running minimum or maximum would keep or lose it depending on its place.
  const MinMaxCase cases[] = {
      {"min", {3, -1, 2}, -1},           {"max", {3, -1, 2}, 3},
      {"min", {5}, 5},                   {"max", {-INFINITY, -7}, -7},
      {"min", {1, NAN, -5}, NAN},        {"max", {1, 8, NAN}, NAN},
      {"max", {NAN, 8, 1}, NAN},         {"min", {INFINITY, 4, 4.5}, 4}};
  for (const auto& c : cases) {
    BlockUnderTest b(c.u, {99}, {}, {}, c.mode);
    orvel_test::init_accepted(minmax, b);
    minmax(FLAG_OUTPUT, b.record());
    if (std::isnan(c.expected)) EXPECT_TRUE(std::isnan(b.output(0))) << c.mode;
    else EXPECT_EQ(b.output(0), c.expected) << c.mode;
  }
}

TEST(MinMax, RefusesAnUnknownFunction) {
  orvel_test::expect_refusals(minmax, "minmax", {
      {"mid", {1, 2}, {0}, {}, {}, "mid", "parameter function (str) \"mid\" is neither \"min\" nor \"max\""},
      {"empty", {1, 2}, {0}, {}, {}, "", "parameter function (str) \"\""},
      {"no input", {}, {0}, {}, {}, "max", "expects at least 1 input and 1 output"}});
}

}  // namespace
