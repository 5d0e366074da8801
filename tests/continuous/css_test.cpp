#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "blocks.h"
#include "block_under_test.hpp"
#include "protocol_checks.hpp"

namespace {

using orvel_test::BlockUnderTest;

// One phase-current model: dx/dt = -718.75 x + 100 v, output 46.87499999999999 x.
// intPar: nx, ni, no, iA, iB, iC, iD, iX.
BlockUnderTest phase_model(double v) {
  return BlockUnderTest({v}, {-1}, {0, -718.75, 100, 46.87499999999999, 0, 0},
                        {1, 1, 1, 1, 2, 3, 4, 5});
}

// Every sub-step as the model runs it: step length, output, update.
void sub_step(BlockUnderTest& b, double h) {
  b.real_par(0) = h;
  css(FLAG_OUTPUT, b.record());
  css(FLAG_UPDATE, b.record());
}

// The stepper is multi-stage; each stage must get the derivative at its own
// state. Taking it at the state of the previous evaluation, or at the state
// of the step start, costs orders of magnitude in accuracy.
TEST(Css, PhaseModelMatchesTheExactExponentialOver50000Steps) {
  const double v = 12;
  BlockUnderTest b = phase_model(v);
  css(FLAG_INIT, b.record());
  const double h = 2e-5, x_final = 100 * v / 718.75;
  double worst = 0;
  for (int k = 1; k <= 50000; ++k) {
    sub_step(b, h);
    const double exact = x_final * -std::expm1(-718.75 * (k * h));
    worst = std::fmax(worst, std::fabs(b.real_par(5) - exact) / exact);
  }
  EXPECT_LE(worst, 1e-9);
  css(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), 46.87499999999999 * b.real_par(5) + 0 * v);
  EXPECT_NEAR(b.output(0), 46.87499999999999 * x_final, 1e-9 * 46.875 * x_final);
  css(FLAG_END, b.record());
}

TEST(Css, OutputIsCxPlusDuAndStepsOnlyOnUpdate) {
  // C = 2, D = 0.5, X = 3 stored at the start
  BlockUnderTest b({4}, {-1}, {0, -1, 1, 2, 0.5, 3}, {1, 1, 1, 1, 2, 3, 4, 5});
  css(FLAG_INIT, b.record());
  EXPECT_EQ(b.output(0), -1) << "init writes no output";
  css(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), 2 * 3 + 0.5 * 4);
  css(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.real_par(5), 3) << "output does not advance the state";
  b.real_par(0) = 0;
  css(FLAG_UPDATE, b.record());
  EXPECT_EQ(b.real_par(5), 3) << "a zero-length step keeps the state";
  css(FLAG_END, b.record());
}

TEST(Css, ConstantInputAtEquilibriumStaysThere) {
  // -718.75 x + 100 v = 0 for x = 100 v / 718.75 = 0.16 at v = 1.15
  BlockUnderTest b = phase_model(1.15);
  b.real_par(5) = 100 * 1.15 / 718.75;
  css(FLAG_INIT, b.record());
  for (int k = 0; k < 1000; ++k) sub_step(b, 2e-5);
  EXPECT_NEAR(b.real_par(5), 100 * 1.15 / 718.75, 1e-15);
  css(FLAG_END, b.record());
}

// A two-state oscillator with its matrices in another order inside realPar:
// x1' = x2, x2' = -x1 + u, outputs (x1, x2 + u). With x(0) = (1, 0) and u = 0
// the state is (cos t, -sin t).
TEST(Css, TwoStateSystemFollowsItsLayout) {
  // realPar: [0] h, [1..2] X, [3..6] A, [7..8] B, [9..12] C, [13..14] D
  BlockUnderTest b({0}, {-5, -5},
                   {0, 1, 0, 0, 1, -1, 0, 0, 1, 1, 0, 0, 1, 0, 1},
                   {2, 1, 2, 3, 7, 9, 13, 1});
  css(FLAG_INIT, b.record());
  const double h = 1e-3;
  for (int k = 1; k <= 3142; ++k) {
    sub_step(b, h);
    ASSERT_NEAR(b.real_par(1), std::cos(k * h), 1e-9) << "step " << k;
    ASSERT_NEAR(b.real_par(2), -std::sin(k * h), 1e-9) << "step " << k;
  }
  b.input(0) = 0.5;
  css(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), b.real_par(1));
  EXPECT_EQ(b.output(1), b.real_par(2) + 0.5);
  css(FLAG_END, b.record());
}

TEST(Css, EndReleasesAndToleratesNoInit) {
  BlockUnderTest b = phase_model(1);
  css(FLAG_END, b.record());
  css(FLAG_INIT, b.record());
  EXPECT_NE(b.record()->ptrPar, nullptr);
  css(FLAG_END, b.record());
  EXPECT_EQ(b.record()->ptrPar, nullptr);
  b.real_par(0) = 2e-5;
  css(FLAG_UPDATE, b.record());
  EXPECT_EQ(b.real_par(5), 0) << "no stepper, no step";
  orvel_test::expect_flags_ignored(css, b);
}

}  // namespace
