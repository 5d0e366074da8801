/*
 * Runs discrete_integrator on short input sequences and compares the outputs with values worked
 * out by hand. A table of cases drives a single input through the three methods, the gain, the
 * limits, the start value and NaN. Two more tests drive a second input, the reset, one period at a
 * time: init_ok comes first, then period for each step, then FLAG_END on the record. With T = 0.5
 * the expected numbers are exact in binary, so the reset tests can compare with EXPECT_EQ.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "block_steps.hpp"
#include "blocks.h"

namespace {

using orvel_test::BlockUnderTest;
constexpr double kInf = std::numeric_limits<double>::infinity();

// realPar = {K, x0, lower, upper}, intPar = {method}; T = 0.5 s.
struct IntegratorCase {
  const char* label;
  int method;
  double gain, x0, lower, upper;
  std::vector<double> u, expected;
};
void PrintTo(const IntegratorCase& c, std::ostream* os) { *os << c.label; }
class DiscreteIntegrator : public orvel_test::ExactPeriod,
                           public ::testing::WithParamInterface<IntegratorCase> {};

TEST_P(DiscreteIntegrator, Sequence) {
  const auto& c = GetParam();
  BlockUnderTest b({0}, {0}, {c.gain, c.x0, c.lower, c.upper}, {c.method});
  // One case expects NaN, which never equals itself, so a plain EXPECT_EQ on the vectors would
  // fail there.
  orvel_test::expect_same(orvel_test::run(discrete_integrator, b, c.u), c.expected);
}

std::vector<double> ramp(int n) {
  std::vector<double> u;
  for (int k = 0; k < n; ++k) u.push_back(k);
  return u;
}
// u(k) = k with T = 0.5 is u(t) = 2t, whose integral is t^2 = k^2 / 4: the
// trapezoidal rule is exact on it; the Euler rules are off by -+ k/4.
std::vector<double> ramp_integral(int n, double offset_per_k) {
  std::vector<double> y;
  // For k = 2 this is 1 without an offset, 0.5 with the forward Euler offset and 1.5 with the
  // backward one.
  for (int k = 0; k < n; ++k) y.push_back(k * k / 4.0 + offset_per_k * k);
  return y;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DiscreteIntegrator,
    ::testing::Values(
        IntegratorCase{"forward Euler, unit step", 0, 1, 0, -kInf, kInf, {1, 1, 1, 1}, {0, 0.5, 1, 1.5}},
        IntegratorCase{"backward Euler, unit step", 1, 1, 0, -kInf, kInf, {1, 1, 1, 1}, {0.5, 1, 1.5, 2}},
        IntegratorCase{"trapezoidal, unit step", 2, 1, 0, -kInf, kInf, {1, 1, 1, 1},
                       {0.25, 0.75, 1.25, 1.75}},
        IntegratorCase{"gain and initial value", 1, -4, 3, -kInf, kInf, {1, 0.5}, {1, 0}},
        IntegratorCase{"trapezoidal, ramp", 2, 1, 0, -kInf, kInf, ramp(9), ramp_integral(9, 0)},
        IntegratorCase{"forward Euler, ramp", 0, 1, 0, -kInf, kInf, ramp(9), ramp_integral(9, -0.25)},
        IntegratorCase{"backward Euler, ramp", 1, 1, 0, -kInf, kInf, ramp(9), ramp_integral(9, 0.25)},
        // the state stops at the limit: reversing the input leaves it at once
        IntegratorCase{"upper limit, no windup", 0, 1, 0, -kInf, 1, {1, 1, 1, 1, 1, -1, -1},
                       {0, 0.5, 1, 1, 1, 1, 0.5}},
        IntegratorCase{"lower limit", 1, 1, 0, -0.75, kInf, {-1, -1, -1, 1}, {-0.5, -0.75, -0.75, -0.25}},
        IntegratorCase{"x0 beyond a limit is clipped", 0, 1, 5, -1, 2, {0, 0}, {2, 2}},
        IntegratorCase{"NaN input stays in the state", 1, 1, 0, -kInf, kInf, {1, NAN, 1}, {0.5, NAN, NAN}}),
    [](const auto& info) { return orvel_test::test_name(info.param.label); });

class DiscreteIntegratorReset : public orvel_test::ExactPeriod {};

// The output is still 3 in the first period after a reset, because the inputs seen during the
// reset were not integrated; 3.5 follows one period later. NaN compares unequal to zero, so it
// resets as well.
TEST_F(DiscreteIntegratorReset, WhileNonZeroTheOutputIsX0ThenItStartsOver) {
  // Forward Euler, K = 1, x0 = 3; the second input resets.
  BlockUnderTest b({1, 0}, {0}, {1, 3, -kInf, kInf}, {0});
  orvel_test::init_ok(discrete_integrator, b);
  std::vector<double> y;
  for (double reset : {0.0, 0.0, 1.0, 1.0, 0.0, 0.0, double(NAN), 0.0})
    y.push_back(orvel_test::period(discrete_integrator, b, {1, reset})[0]);
  EXPECT_EQ(y, (std::vector<double>{3, 3.5, 3, 3, 3, 3.5, 3, 3}));
  discrete_integrator(FLAG_END, b.record());
}

// The first output after the reset is 0.25, the half step 0.5 * 1 / 2 of the new input alone. Had
// the input from before the reset been kept, its other half would make it 0.5.
TEST_F(DiscreteIntegratorReset, TrapezoidalStartsOverWithoutTheOldInput) {
  BlockUnderTest b({1, 0}, {0}, {1, 0, -kInf, kInf}, {2});
  orvel_test::init_ok(discrete_integrator, b);
  std::vector<double> y;
  for (double reset : {0.0, 1.0, 0.0, 0.0}) y.push_back(orvel_test::period(discrete_integrator, b, {1, reset})[0]);
  EXPECT_EQ(y, (std::vector<double>{0.25, 0, 0.25, 0.75}));
  discrete_integrator(FLAG_END, b.record());
}

}  // namespace
