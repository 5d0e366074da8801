/*
 * Checks that polynomial evaluates one coefficient list at each input separately, and that it
 * refuses unusable coefficients or port counts. Accepted blocks go through init before their
 * output call. Results are compared exactly, NaN aside, because the chosen finite values lose
 * nothing to rounding.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "blocks.h"
#include "init_refusal.hpp"

namespace {

using orvel_test::BlockUnderTest;

struct PolyCase { std::vector<double> p; double u, expected; };

TEST(Polynomial, HighestPowerFirst) {
  // For {2, -3, 1} at -1 the value is 2 + 3 + 1 = 6. A single coefficient is a constant, so {7}
  // gives 7 at 123.
  const PolyCase cases[] = {
      {{2, -3, 1}, 0, 1},  {{2, -3, 1}, 1, 0},  {{2, -3, 1}, 0.5, 0},
      {{2, -3, 1}, 2, 3},  {{2, -3, 1}, -1, 6}, {{1, 0, 0, 0}, -3, -27},
      {{7}, 123, 7},       {{1, 1}, INFINITY, INFINITY}, {{0.5, 0}, NAN, NAN}};
  for (const auto& c : cases) {
    BlockUnderTest b({c.u}, {99}, c.p);
    orvel_test::init_accepted(polynomial, b);
    polynomial(FLAG_OUTPUT, b.record());
    if (std::isnan(c.expected)) EXPECT_TRUE(std::isnan(b.output(0)));
    else EXPECT_EQ(b.output(0), c.expected) << "degree " << c.p.size() - 1 << " at " << c.u;
  }
}

TEST(Polynomial, EveryInputHasItsOwnOutput) {
  BlockUnderTest b({0, 1, 2, 3}, {9, 9, 9, 9}, {1, 0, -1});  // u^2 - 1
  orvel_test::init_accepted(polynomial, b);
  polynomial(FLAG_OUTPUT, b.record());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(b.output(i), i * i - 1);
}

TEST(Polynomial, RefusesBadCoefficients) {
  // The message names the offending index, so a NaN in second place is reported as realPar[1].
  orvel_test::expect_refusals(polynomial, "polynomial", {
      {"no coefficient", {1}, {0}, {}, {}, "", "parameter coefficients (realPar) is empty"},
      {"NaN coefficient", {1}, {0}, {1, NAN}, {}, "", "parameter coefficients (realPar[1]) is nan"},
      {"an integer", {1}, {0}, {1}, {2}, "", "expects no integer parameters, the model gives 1"},
      {"two inputs one output", {1, 2}, {0}, {1}, {}, "", "as many outputs as inputs"}});
}

}  // namespace
