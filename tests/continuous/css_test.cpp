#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "blocks.h"
#include "block_under_test.hpp"
#include "fake_services.hpp"
#include "protocol_checks.hpp"

namespace {

using orvel_test::BlockUnderTest;

// One phase-current model: dx/dt = -718.75 x + 100 v, output 46.87499999999999 x.
// intPar: nx, ni, no, iA, iB, iC, iD, iX.
BlockUnderTest phase_model(double v, const char* stepping = "") {
  return BlockUnderTest({v}, {-1}, {0, -718.75, 100, 46.87499999999999, 0, 0},
                        {1, 1, 1, 1, 2, 3, 4, 5}, stepping);
}

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

// Every sub-step as the model runs it: step length, output, update.
void sub_step(BlockUnderTest& b, double h) {
  b.real_par(0) = h;
  css(FLAG_OUTPUT, b.record());
  css(FLAG_UPDATE, b.record());
}

// Largest relative distance from the closed form x(t) = x_final (1 - e^{-718.75 t})
// of the phase model driven by v from x = 0, over 50,000 steps of 20 us
// (1 s, 70 time constants). The closed form is evaluated in long double at
// the accumulated model time, independently of the block's arithmetic.
double worst_phase_error(const char* stepping, double v) {
  BlockUnderTest b = phase_model(v, stepping);
  css(FLAG_INIT, b.record());
  const double h = 2e-5;
  const long double x_final = 100.0L * v / 718.75L;
  double worst = 0;
  for (int k = 1; k <= 50000; ++k) {
    sub_step(b, h);
    const long double exact = x_final * -std::expm1(-718.75L * (k * static_cast<long double>(h)));
    worst = std::fmax(worst, static_cast<double>(std::fabs((b.real_par(5) - exact) / exact)));
  }
  css(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), 46.87499999999999 * b.real_par(5) + 0 * v);
  const double y_final = static_cast<double>(46.87499999999999 * x_final);
  EXPECT_NEAR(b.output(0), y_final, 1e-9 * std::fabs(y_final));
  css(FLAG_END, b.record());
  return worst;
}

// The exact step stays at round-off from the closed form over the whole run.
// Round-off here has a floor that no stepping storing a double state can go
// below: a step adds at most half an ulp of x, and an error decays only by
// e^{-718.75 h} = 0.9857 per step, so errors of up to eps/2 / (1 - 0.9857),
// some 35 ulp, stay (near the equilibrium a step moves x by less than half
// an ulp of it). The bound adds a few ulp for the first step and the closed
// form's own rounding. The Cash-Karp stepping, kept for comparison, is a
// fourth/fifth-order method: its truncation error is far outside that band,
// within its documented 1e-13. (Were its stages to see the state of an
// earlier evaluation, its error would grow by orders of magnitude.)
TEST(Css, PhaseModelStaysAtRoundOffFromTheClosedFormOver50000Steps) {
  const double round_off = kEpsilon / 2 / -std::expm1(-718.75 * 2e-5) + 4 * kEpsilon;
  for (double v : {12.0, -3.3, 0.1}) {
    SCOPED_TRACE(v);
    const double exact = worst_phase_error("", v);
    const double cash_karp = worst_phase_error("cash-karp", v);
    EXPECT_LE(exact, round_off) << "the default stepping";
    EXPECT_EQ(worst_phase_error("exact", v), exact);
    EXPECT_LE(cash_karp, 1e-13);
    EXPECT_GT(cash_karp, 4 * round_off);
  }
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

// The oscillator again, now with step lengths that change between sub-step
// loops (as a model with another sub-step count would write them) and back:
// every change must give new matrices, and a return to a former length the
// former ones. The closed form at the accumulated time holds to round-off:
// the rotation neither damps nor amplifies, so the error grows by about an
// ulp per step.
TEST(Css, StepLengthChangesAreFollowedExactly) {
  BlockUnderTest b({0}, {-5, -5},
                   {0, 1, 0, 0, 1, -1, 0, 0, 1, 1, 0, 0, 1, 0, 1},
                   {2, 1, 2, 3, 7, 9, 13, 1});
  css(FLAG_INIT, b.record());
  const double lengths[] = {1e-3, 2.5e-4, 0.0123, 1e-3, 0.25};
  long double t = 0;
  int steps = 0;
  for (int round = 0; round < 40; ++round) {
    const double h = lengths[round % 5];
    for (int k = 0; k < 25; ++k) {
      sub_step(b, h);
      t += h;
      ++steps;
      const double bound = 2 * kEpsilon * steps;
      ASSERT_NEAR(b.real_par(1), static_cast<double>(std::cos(t)), bound) << "h " << h;
      ASSERT_NEAR(b.real_par(2), static_cast<double>(-std::sin(t)), bound) << "h " << h;
    }
  }
  css(FLAG_END, b.record());
}

// Parameters written between steps (a gain retuned while the model runs)
// take effect at the next step, as they did when every step evaluated A and B.
TEST(Css, ChangedMatricesTakeEffectAtTheNextStep) {
  BlockUnderTest b = phase_model(1);
  css(FLAG_INIT, b.record());
  for (int k = 0; k < 10; ++k) sub_step(b, 2e-5);
  b.real_par(2) = 0;  // B = 0: x now decays freely
  b.real_par(5) = 1;
  for (int k = 0; k < 10; ++k) sub_step(b, 2e-5);
  EXPECT_NEAR(b.real_par(5), std::exp(-718.75 * 2e-4), 8 * kEpsilon);
  b.real_par(1) = 0;  // A = 0: x holds
  sub_step(b, 2e-5);
  EXPECT_NEAR(b.real_par(5), std::exp(-718.75 * 2e-4), 8 * kEpsilon);
  b.real_par(2) = 3;  // and now ramps by B u h per step
  const double before = b.real_par(5);
  sub_step(b, 2e-5);
  EXPECT_EQ(b.real_par(5), before + 3 * 2e-5);
  css(FLAG_END, b.record());
}

// Three states and two inputs: a chain of integrators x1' = x2 + u2,
// x2' = x3, x3' = u1, from rest. With u held the closed form is
// x3 = u1 t, x2 = u1 t^2 / 2, x1 = u1 t^3 / 6 + u2 t; the outputs are
// x1 and x3 + 2 u2. A nilpotent A also checks that the exponential's
// series is carried through every power.
TEST(Css, ThreeStatesTwoInputsFollowTheirClosedForm) {
  // realPar: [0] h, [1..9] A, [10..15] B, [16..21] C, [22..25] D, [26..28] X
  BlockUnderTest b({0.5, -2}, {0, 0},
                   {0,
                    0, 1, 0, 0, 0, 1, 0, 0, 0,
                    0, 1, 0, 0, 1, 0,
                    1, 0, 0, 0, 0, 1,
                    0, 0, 0, 2,
                    0, 0, 0},
                   {3, 2, 2, 1, 10, 16, 22, 26});
  css(FLAG_INIT, b.record());
  const double h = 1.0 / 64;  // exact in binary, and so are t, t^2, t^3 here
  for (int k = 1; k <= 320; ++k) {
    sub_step(b, h);
    const double t = k * h, ulps = 4 * kEpsilon * k;  // a few ulp of the terms per step
    ASSERT_NEAR(b.real_par(28), 0.5 * t, ulps * 0.5 * t) << "x3, step " << k;
    ASSERT_NEAR(b.real_par(27), 0.5 * t * t / 2, ulps * 0.5 * t * t / 2) << "x2, step " << k;
    ASSERT_NEAR(b.real_par(26), 0.5 * t * t * t / 6 - 2 * t, ulps * (0.5 * t * t * t / 6 + 2 * t))
        << "x1, step " << k;
  }
  css(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), b.real_par(26));
  EXPECT_EQ(b.output(1), b.real_par(28) + 2 * -2.0);
  css(FLAG_END, b.record());
}

// A system without inputs decays on its own; a non-finite entry in A makes
// the state NaN at once (the exponential is not defined), rather than
// hanging or leaving the state as it was.
TEST(Css, NoInputsAndNonFiniteMatrices) {
  // x' = -2 x, y = x; realPar: [0] h, [1] A, [2] C, [3] X; no B, no D.
  BlockUnderTest lone({}, {-1}, {0, -2, 1, 1}, {1, 0, 1, 1, 1, 2, 1, 3});
  css(FLAG_INIT, lone.record());
  for (int k = 0; k < 100; ++k) sub_step(lone, 0.01);
  EXPECT_NEAR(lone.real_par(3), std::exp(-2.0), 200 * kEpsilon);
  css(FLAG_END, lone.record());

  for (double a : {INFINITY, -INFINITY, NAN}) {
    SCOPED_TRACE(a);
    BlockUnderTest b({1}, {-1}, {0, a, 100, 1, 0, 0.5}, {1, 1, 1, 1, 2, 3, 4, 5});
    css(FLAG_INIT, b.record());
    sub_step(b, 2e-5);
    EXPECT_TRUE(std::isnan(b.real_par(5)));
    css(FLAG_END, b.record());
  }
}

// The stepping is chosen per block by the text parameter; a text that names
// none ends the run at init, and the block then takes no step.
TEST(Css, AnUnknownSteppingEndsTheRunAtInit) {
  orvel_test::clear_stop_requests();
  BlockUnderTest b({1}, {-1}, {2e-5, -718.75, 100, 46.87499999999999, 0, 0.5},
                   {1, 1, 1, 1, 2, 3, 4, 5}, "runge-kutta");
  css(FLAG_INIT, b.record());
  EXPECT_EQ(orvel_test::stop_requests(), 1);
  EXPECT_EQ(orvel_test::stop_status(), 1);
  EXPECT_EQ(orvel_test::stop_message(),
            "css: unknown stepping \"runge-kutta\" (the text parameter is empty, \"exact\" or "
            "\"cash-karp\")");
  EXPECT_EQ(b.record()->ptrPar, nullptr);
  css(FLAG_UPDATE, b.record());
  EXPECT_EQ(b.real_par(5), 0.5);
  css(FLAG_END, b.record());
  orvel_test::clear_stop_requests();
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

namespace {

// A record whose layout would make a step read or write outside realPar is
// refused at init, naming the part, and FLAG_CHECK gives the same reason.
struct LayoutCase {
  const char* name;
  std::vector<double> real;
  std::vector<int> ints;
  std::string reason;
};
class CssLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(CssLayout, IsRefusedNamingThePart) {
  const LayoutCase& c = GetParam();
  BlockUnderTest b({0.0}, {0.0}, c.real, c.ints);
  const char* reason = orvel_check_block(css, b.record());
  ASSERT_NE(reason, nullptr);
  EXPECT_EQ(reason, c.reason);
  orvel_test::clear_stop_requests();
  css(FLAG_INIT, b.record());
  EXPECT_EQ(orvel_test::stop_requests(), 1);
  EXPECT_EQ(orvel_test::stop_status(), 1);
  EXPECT_EQ(orvel_test::stop_message(), c.reason);
  EXPECT_EQ(b.record()->ptrPar, nullptr);
  orvel_test::clear_stop_requests();
}
INSTANTIATE_TEST_SUITE_P(
    Records, CssLayout,
    ::testing::Values(
        LayoutCase{"too_few_ints", {0, 1, 1, 1, 0, 0}, {1, 1, 1, 1, 2, 3},
                   "css: expects at least 8 integer parameters, the model gives 6"},
        LayoutCase{"negative_size", {0, 1, 1, 1, 0, 0}, {-1, 1, 1, 1, 2, 3, 4, 5},
                   "css: sizes nx, ni, no (intPar[0..2]) are -1, 1, 1: none may be negative"},
        LayoutCase{"state_past_the_end", {0, 1, 1, 1, 0, 0}, {1, 1, 1, 1, 2, 3, 4, 6},
                   "css: matrix X (offset intPar[7] = 6, 1 entries) lies outside the 6 real "
                   "parameters"},
        LayoutCase{"offset_over_the_step_length", {0, 1, 1, 1, 0, 0}, {1, 1, 1, 0, 2, 3, 4, 5},
                   "css: matrix A (offset intPar[3] = 0, 1 entries) lies outside the 6 real "
                   "parameters"},
        LayoutCase{"huge_matrix", {0, 1, 1, 1, 0, 0}, {46341, 1, 1, 1, 2, 3, 4, 5},
                   "css: matrix A (offset intPar[3] = 1, 2147488281 entries) lies outside the 6 "
                   "real parameters"},
        LayoutCase{"more_inputs_than_wired", {0, 1, 1, 1, 0, 0}, {1, 2, 1, 1, 2, 3, 4, 5},
                   "css: inputs: expects at least 2, has 1"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
