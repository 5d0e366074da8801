// quantizer and friction: memoryless, one output per input.
#include <gtest/gtest.h>

#include <cmath>

#include "blocks.h"
#include "init_refusal.hpp"

namespace {

using orvel_test::BlockUnderTest;

// Feeds all inputs to a block in one output call and compares each output with the expected one,
// including its sign. Both blocks are checked through this helper, and separate tables list the
// parameters their init must refuse. The outputs start at 99, so one that is never written fails
// the comparison.
void expect_outputs(orvel_test::Dispatcher block, std::vector<double> par, const std::vector<double>& u,
                    const std::vector<double>& expected) {
  BlockUnderTest b(u, std::vector<double>(u.size(), 99), std::move(par));
  orvel_test::init_accepted(block, b);
  block(FLAG_OUTPUT, b.record());
  for (std::size_t i = 0; i < u.size(); ++i) {
    // NaN is unequal to itself, so EXPECT_EQ could not confirm an expected NaN.
    if (std::isnan(expected[i])) EXPECT_TRUE(std::isnan(b.output(i))) << "at " << u[i];
    else EXPECT_EQ(b.output(i), expected[i]) << "at " << u[i];
    // EXPECT_EQ takes -0.0 and 0.0 as equal; only the sign bit tells them apart, as friction at
    // -0.0 needs.
    EXPECT_EQ(std::signbit(b.output(i)), std::signbit(expected[i])) << "sign at " << u[i];
  }
}

TEST(Quantizer, RoundsToTheNearestStepHalvesAwayFromZero) {
  // 0.74 / 0.5 = 1.48 rounds to 1 step, 0.75 / 0.5 = 1.5 rounds away from zero to 2 steps, giving
  // 1.
  expect_outputs(quantizer, {0.5}, {0.74, 0.75, -0.75, 0.25, -0.25, 0.2, 3, NAN, INFINITY},
                 {0.5, 1, -1, 0.5, -0.5, 0, 3, NAN, INFINITY});
  // 1e15 + 2 is a multiple of 3, so it is the nearest step to 1e15 + 1.
  expect_outputs(quantizer, {3}, {4.4, 4.5, -7.4, 1e15 + 1}, {3, 6, -6, 1e15 + 2});
}

TEST(Quantizer, RefusesAStepThatIsNotPositiveAndFinite) {
  orvel_test::expect_refusals(quantizer, "quantizer", {
      {"zero", {0}, {0}, {0}, {}, "", "parameter interval (realPar[0]) = 0, a positive step is needed"},
      {"negative", {0}, {0}, {-1}, {}, "", "parameter interval (realPar[0]) = -1"},
      {"NaN", {0}, {0}, {NAN}, {}, "", "parameter interval (realPar[0]) is nan"},
      {"infinite", {0}, {0}, {INFINITY}, {}, "", "parameter interval (realPar[0]) is inf"}});
}

TEST(Friction, CoulombPlusViscousOpposingTheSpeedsSign) {
  // coulomb 0.5, viscous 2: y = sign(u) 0.5 + 2 u
  expect_outputs(friction, {0.5, 2}, {1, -1, 0.25, 0, -0.0, NAN, INFINITY, -INFINITY},
                 {2.5, -2.5, 1, 0, 0, NAN, INFINITY, -INFINITY});
  // Any positive speed, even 1e-300, gets the full Coulomb term. At infinite speed a plain 0 *
  // INFINITY would be NaN, so the expected 1.5 requires a zero viscous coefficient to add nothing.
  expect_outputs(friction, {1.5, 0}, {1e-300, -3, INFINITY}, {1.5, -1.5, 1.5});  // pure Coulomb
}

TEST(Friction, RefusesNegativeOrNonFiniteCoefficients) {
  orvel_test::expect_refusals(friction, "friction", {
      {"negative coulomb", {0}, {0}, {-1, 0}, {}, "", "parameter coulomb (realPar[0]) = -1 is negative"},
      {"negative viscous", {0}, {0}, {1, -0.5}, {}, "", "parameter viscous (realPar[1]) = -0.5 is negative"},
      {"NaN viscous", {0}, {0}, {1, NAN}, {}, "", "parameter viscous (realPar[1]) is nan"},
      {"infinite coulomb", {0}, {0}, {INFINITY, 1}, {}, "", "parameter coulomb (realPar[0]) is inf"}});
}

}  // namespace
