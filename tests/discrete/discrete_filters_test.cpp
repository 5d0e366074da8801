// Derivative, first-order filter, delay, moving average and zero-order hold.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "block_steps.hpp"
#include "blocks.h"

namespace {

using orvel_test::BlockUnderTest;
using orvel_test::expect_same;
using orvel_test::run;
constexpr double kInf = std::numeric_limits<double>::infinity();

// The fixture's period of 0.5 s has an exact binary reciprocal, so the results can be compared for
// equality instead of within a tolerance.
class DiscreteDerivative : public orvel_test::ExactPeriod {};

TEST_F(DiscreteDerivative, DifferenceOverThePeriod) {
  // K = 2, u_init = 1, T = 0.5: y = 4 (u(k) - u(k-1))
  BlockUnderTest b({0}, {0}, {2, 1});
  expect_same(run(discrete_derivative, b, {0, 1, 3, 3, -1}), {-4, 4, 8, 0, -16});
}

// With K = 1 and T = 0.5 the output is 2 (u(k) - u(k-1)). A non-finite input enters two
// differences, first as the current value and then as the previous one: inf gives inf, then -inf,
// and the next output is 0 again.
TEST_F(DiscreteDerivative, NonFiniteInputsAffectTwoPeriods) {
  BlockUnderTest b({0}, {0}, {1, 0});
  expect_same(run(discrete_derivative, b, {1, kInf, 1, 1, NAN, 1, 1}), {2, kInf, -kInf, 0, NAN, NAN, 0});
}

TEST(FirstOrderFilter, StepResponseFollowsTheContinuousOneAtTheSamples) {
  // tau = 10 ms, T = 0.2 ms, step of 2 from x0 = 0: y(k) = 2 (1 - exp(-k T / tau))
  BlockUnderTest b({0}, {0}, {0.01, 0});
  // 300 periods of 0.2 ms cover 60 ms, six time constants, so both the rise and the settled end
  // are checked.
  const auto y = run(first_order_filter, b, std::vector<double>(300, 2.0));
  for (int k = 0; k < 300; ++k)
    EXPECT_NEAR(y[k], 2 * (1 - std::exp(-k * 0.0002 / 0.01)), 1e-13) << "k " << k;
}

// The output pass must return the state alone: x0 = 5 comes out although the input already holds
// 100.
TEST(FirstOrderFilter, OutputDoesNotReadTheInputOfItsPeriod) {
  BlockUnderTest b({0}, {0}, {0.01, 5});
  orvel_test::init_ok(first_order_filter, b);
  b.input(0) = 100;
  first_order_filter(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), 5);
  first_order_filter(FLAG_END, b.record());
}

TEST(FirstOrderFilter, ZeroTimeConstantIsAUnitDelay) {
  BlockUnderTest b({0}, {0}, {0, 7});
  expect_same(run(first_order_filter, b, {1, 2, 3}), {7, 1, 2});
  // 7 + (1e-17 - 7) is 0, not 1e-17: the delay copies its input.
  BlockUnderTest tiny({0}, {0}, {0, 7});
  expect_same(run(first_order_filter, tiny, {1e-17, 0.1, 3}), {7, 1e-17, 0.1});
}

TEST(FirstOrderFilter, LiveTimeConstantChange) {
  // tau changed from 1 s to 0 while running: the next update takes the input.
  BlockUnderTest b({0}, {0}, {1, 0});
  orvel_test::init_ok(first_order_filter, b);
  orvel_test::period(first_order_filter, b, {4});
  b.real_par(0) = 0;
  // This output still comes from the state stored under tau = 1; only the update that follows sees
  // tau = 0, so the value 4 is checked one period later.
  orvel_test::period(first_order_filter, b, {4});
  EXPECT_EQ(orvel_test::period(first_order_filter, b, {4}), std::vector<double>{4});
  first_order_filter(FLAG_END, b.record());
}

struct DelayCase {
  int periods;
  double x0;
  std::vector<double> u, expected;
};
class Delay : public ::testing::TestWithParam<DelayCase> {};
TEST_P(Delay, InitialValueThenTheInputNPeriodsLate) {
  const auto& c = GetParam();
  BlockUnderTest b({0}, {0}, {c.x0}, {c.periods});
  expect_same(run(delay, b, c.u), c.expected);
  // Catches a delay that would use its parameter slot as storage for the running state.
  EXPECT_EQ(b.real_par(0), c.x0) << "the initial value stays a parameter";
}
// With 3 periods and x0 = -1, three outputs of -1 come before 1, 2, 3; the inputs 4, 5, 6 are
// still inside the delay when the run ends. A NaN comes out once, at its own place, and does not
// linger.
INSTANTIATE_TEST_SUITE_P(Cases, Delay,
                         ::testing::Values(DelayCase{1, 7, {1, 2, 3}, {7, 1, 2}},
                                           DelayCase{3, -1, {1, 2, 3, 4, 5, 6}, {-1, -1, -1, 1, 2, 3}},
                                           DelayCase{2, 0, {NAN, 1, 2, 3}, {0, 0, NAN, 1}}));

// The name can be shared with the parameterized suite because GoogleTest registers that one as
// Cases/Delay.
TEST(Delay, ClosesALoopWhateverTheTableOrder) {
  // y = delay(y + 1): the output pass reads the delay before its input is
  // written, the update stores the new input; counts 0, 1, 2, ...
  BlockUnderTest b({0}, {0}, {0}, {1});
  orvel_test::init_ok(delay, b);
  std::vector<double> y;
  for (int k = 0; k < 5; ++k) {
    delay(FLAG_OUTPUT, b.record());
    y.push_back(b.output(0));
    b.input(0) = b.output(0) + 1;  // the adder stands after the delay
    delay(FLAG_UPDATE, b.record());
  }
  expect_same(y, {0, 1, 2, 3, 4});
  delay(FLAG_END, b.record());
}

struct AverageCase {
  const char* label;
  int samples;
  double u_init;
  std::vector<double> u, expected;
};
// GoogleTest finds this by argument-dependent lookup and prints the label in place of the raw
// bytes of the struct.
void PrintTo(const AverageCase& c, std::ostream* os) { *os << c.label; }
class MovingAverage : public ::testing::TestWithParam<AverageCase> {};
// The window starts filled with u_init, so the divisor is N from the first period: for N = 4,
// u_init = 2 and input 6 the mean is (2 + 2 + 2 + 6) / 4 = 3.
TEST_P(MovingAverage, MeanOfTheLastNInputs) {
  const auto& c = GetParam();
  BlockUnderTest b({0}, {0}, {c.u_init}, {c.samples});
  expect_same(run(moving_average, b, c.u), c.expected);
}
// The non-finite cases rule out a bare running sum: once it holds NaN or inf, subtracting the
// leaving sample gives NaN, and the later finite means would never return.
INSTANTIATE_TEST_SUITE_P(
    Cases, MovingAverage,
    ::testing::Values(
        AverageCase{"N3", 3, 0, {3, 6, 9, 12, 0}, {1, 3, 6, 9, 7}},
        AverageCase{"N1 passes through", 1, 5, {1, -2, 4}, {1, -2, 4}},
        AverageCase{"initial window", 4, 2, {6, 6}, {3, 4}},
        // exactly the N outputs whose window holds a non-finite input are affected
        AverageCase{"NaN", 2, 0, {2, NAN, 4, 6, 8}, {1, NAN, NAN, 5, 7}},
        AverageCase{"inf", 3, 0, {3, kInf, 3, 3, 3, 3}, {1, kInf, kInf, kInf, 3, 3}},
        AverageCase{"inf then -inf", 2, 0, {kInf, -kInf, 2, 4}, {kInf, NAN, -kInf, 3}}),
    [](const auto& info) { return orvel_test::test_name(info.param.label); });

TEST(MovingAverage, RunningSumAgreesWithTheWindowSumOverALongRun) {
  // A second computation: the mean of the window summed afresh each period.
  const int n = 7;
  BlockUnderTest b({0}, {0}, {0}, {n});
  orvel_test::init_ok(moving_average, b);
  // The n leading zeros stand for the initial window of u_init = 0 and keep the index below in
  // range from k = 0.
  std::vector<double> history(n, 0.0);
  for (int k = 0; k < 20000; ++k) {
    // Multiples of 0.1 are inexact in binary and every fifth input is offset by -1000, so a
    // running sum rounds at changing magnitudes and any drift can build up over the run.
    const double u = 0.1 * (k % 13) - 1e3 * (k % 5 == 0);
    history.push_back(u);
    double sum = 0;
    for (int i = 0; i < n; ++i) sum += history[history.size() - 1 - i];
    const double y = orvel_test::period(moving_average, b, {u})[0];
    ASSERT_NEAR(y, sum / n, 1e-9) << "k " << k;
  }
  moving_average(FLAG_END, b.record());
}

struct HoldCase {
  int multiple;
  std::vector<double> u, expected;
};
class ZeroOrderHold : public ::testing::TestWithParam<HoldCase> {};
// Inputs are taken at k = 0, M, 2M and so on, and held in between: for M = 3 the outputs use
// inputs 0, 3 and 6, and the others never appear.
TEST_P(ZeroOrderHold, SamplesEveryMPeriods) {
  const auto& c = GetParam();
  BlockUnderTest b({0}, {0}, {}, {c.multiple});
  expect_same(run(zero_order_hold, b, c.u), c.expected);
}
// A sampled NaN is held like any other value, for M = 2 at k = 0 and 1, and the sample at k = 2
// replaces it.
INSTANTIATE_TEST_SUITE_P(Cases, ZeroOrderHold,
                         ::testing::Values(HoldCase{3, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 0, 0, 3, 3, 3, 6, 6}},
                                           HoldCase{1, {4, NAN, 6}, {4, NAN, 6}},
                                           HoldCase{2, {NAN, 1, 2, 3}, {NAN, NAN, 2, 2}}));

}  // namespace
