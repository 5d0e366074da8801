#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "block_steps.hpp"
#include "blocks.h"

namespace {

using orvel_test::BlockUnderTest;
constexpr double kInf = std::numeric_limits<double>::infinity();

// realPar = {Kp, Ki, Kd, Tf, lower, upper, Kb, I0}; intPar = {anti_windup}; T = 0.5 s.
struct PidCase {
  const char* label;
  std::vector<double> par;
  int anti_windup;
  std::vector<double> error, expected;
};
void PrintTo(const PidCase& c, std::ostream* os) { *os << c.label; }
class PidController : public orvel_test::ExactPeriod, public ::testing::WithParamInterface<PidCase> {};

TEST_P(PidController, HandComputedSequence) {
  const auto& c = GetParam();
  BlockUnderTest b({0}, {0}, c.par, {c.anti_windup});
  orvel_test::expect_same(orvel_test::run(pid_controller, b, c.error), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PidController,
    ::testing::Values(
        PidCase{"proportional", {2, 0, 0, 0, -kInf, kInf, 0, 0}, 0, {1, -3, 0.5}, {2, -6, 1}},
        // I(k+1) = I(k) + Ki T e(k): 0, 0.5, 1.0 on top of Kp e = 1
        PidCase{"PI", {1, 1, 0, 0, -kInf, kInf, 0, 0}, 0, {1, 1, 1}, {1, 1.5, 2}},
        PidCase{"initial integral", {0, 2, 0, 0, -kInf, kInf, 0, -1}, 0, {1, 1}, {-1, 0}},
        // Kd = 1, Tf = 0.5, Tf + T = 1: D = 0, 1, 1/2, 1/4 for a unit step at k = 1
        PidCase{"filtered derivative", {0, 0, 1, 0.5, -kInf, kInf, 0, 0}, 0, {0, 1, 1, 1}, {0, 1, 0.5, 0.25}},
        // e(-1) = 0: a step at k = 0 kicks too
        PidCase{"derivative kick at start", {0, 0, 1, 0.5, -kInf, kInf, 0, 0}, 0, {1, 1}, {1, 0.5}},
        PidCase{"unfiltered derivative", {0, 0, 1, 0, -kInf, kInf, 0, 0}, 0, {0, 1, 1, 3}, {0, 2, 0, 4}},
        PidCase{"output limits", {4, 0, 0, 0, -1, 2, 0, 0}, 0, {1, -1, 0.25}, {2, -1, 1}},
        // No anti-windup: the integral winds to 2.5 while the output sits at
        // the limit, and a reversed error needs four periods to leave it.
        PidCase{"windup without anti-windup", {0, 1, 0, 0, -1, 1, 0, 0}, 0,
                {1, 1, 1, 1, 1, -1, -1, -1, -1, -1}, {0, 0.5, 1, 1, 1, 1, 1, 1, 1, 0.5}},
        // Clamping: the integral stops at 1.5 (v = 1.5 > 1 and Ki e > 0); the
        // reversed error moves it at once: 1.5 -> 1 -> 0.5 -> 0.
        PidCase{"clamping", {0, 1, 0, 0, -1, 1, 0, 0}, 1,
                {1, 1, 1, 1, 1, -1, -1, -1, -1}, {0, 0.5, 1, 1, 1, 1, 1, 0.5, 0}},
        PidCase{"clamping at the lower limit", {0, 1, 0, 0, -1, 1, 0, 0}, 1,
                {-1, -1, -1, -1, 1, 1, 1}, {0, -0.5, -1, -1, -1, -1, -0.5}},
        // Back-calculation, Kb = 1: I += T (Ki e + Kb (y - v)); with e = 1 the
        // integral approaches v = 2 (where Kb (y - v) = -Ki e):
        //   I: 0, 0.5, 1, 1.5, 1.75, 1.875, 1.9375 ; y = min(I, 1)
        // then e = -1: I = 1.9375 + 0.5 (-1 + 1 - 1.9375) = 0.96875: the output
        // leaves the limit at the second period after the reversal (clamping:
        // the third, none: the fifth).
        PidCase{"back-calculation", {0, 1, 0, 0, -kInf, 1, 1, 0}, 2,
                {1, 1, 1, 1, 1, 1, -1, -1}, {0, 0.5, 1, 1, 1, 1, 1, 0.96875}},
        PidCase{"NaN error stays", {1, 1, 0, 0, -1, 1, 0, 0}, 1, {0.5, NAN, 0}, {0.5, NAN, NAN}}),
    [](const auto& info) { return orvel_test::test_name(info.param.label); });

}  // namespace
