// Decimated regulators: floating point, 32-bit integer, and the counter-only
// test block.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "block_under_test.hpp"
#include "motor_control_blocks.hpp"
#include "protocol_checks.hpp"

namespace {

using orvel_test::BlockUnderTest;

// realPar: Kp, Ki, Kd, min, max, error_last, integral_sum, mem_out;
// intPar: N, cpt.
struct PidFloat {
  BlockUnderTest b;
  // error_last, integral_sum, mem_out and cpt start at 0, and the expected values of the tests
  // count on it. A test that needs another state overwrites the parameters after construction or
  // builds its own block.
  PidFloat(double kp, double ki, double kd, double lo, double hi, int n, double error)
      : b({error}, {-777}, {kp, ki, kd, lo, hi, 0, 0, 0}, {n, 0}) {}
  double call() {
    pid_FLOAT_function(FLAG_OUTPUT, b.record());
    return b.output(0);
  }
  // These indices follow the parameter order given above the struct and must change together with
  // it.
  double error_last() { return b.real_par(5); }
  double integral_sum() { return b.real_par(6); }
  double mem_out() { return b.real_par(7); }
  int cpt() { return b.int_par(1); }
};

// With N = 1 the law runs on every tenth call. The nine calls before it return mem_out and only
// advance cpt; the tenth computes and sets cpt back to 0.
TEST(PidFloat, HoldsNineCallsThenLimitsWithBackCalculation) {
  PidFloat pid(1, 0, 0, -3.3, 3.3, 1, 5);
  for (int call = 1; call <= 9; ++call) {
    EXPECT_EQ(pid.call(), 0) << "call " << call;
    EXPECT_EQ(pid.cpt(), call);
    EXPECT_EQ(pid.error_last(), 0);
  }
  EXPECT_EQ(pid.call(), 3.3);
  // The raw output 5 is cut to 3.3 and the difference 3.3 - 5 = -1.7 goes into the sum. The
  // trailing digits come from the double subtraction, since the comparison is exact.
  EXPECT_EQ(pid.integral_sum(), -1.7000000000000002);
  EXPECT_EQ(pid.error_last(), 5);
  EXPECT_EQ(pid.mem_out(), 3.3);
  EXPECT_EQ(pid.cpt(), 0);
  for (int call = 11; call <= 19; ++call) {
    EXPECT_EQ(pid.call(), 3.3) << "call " << call;
    EXPECT_EQ(pid.integral_sum(), -1.7000000000000002);
  }
  // Ki = 0 discards the sum the anti-windup left: 5 + 0 again exceeds the limit.
  EXPECT_EQ(pid.call(), 3.3);
  EXPECT_EQ(pid.integral_sum(), -1.7000000000000002);
  EXPECT_EQ(pid.cpt(), 0);
}

// Each computation adds Ki * Kp * error = 0.2 * 0.5 * 1 = 0.1 to the sum, and the proportional
// part is 0.5, so the outputs run 0.6, 0.7, 0.8 and on.
TEST(PidFloat, IntegralStepIsKiTimesKpUntilTheLimitHoldsTheSum) {
  PidFloat pid(0.5, 0.2, 0, -3.3, 3.3, 1, 1);
  const std::vector<double> first = {0.6, 0.7, 0.8, 0.9, 1.0, 1.1, 1.2, 1.2999999999999998};
  std::vector<double> computed;
  for (int call = 0; call < 400; ++call) {
    const double y = pid.call();
    // cpt is back at 0 only after a call that computed, so 400 calls yield 40 values.
    if (pid.cpt() == 0) computed.push_back(y);
  }
  ASSERT_EQ(computed.size(), 40u);
  for (std::size_t k = 0; k < first.size(); ++k) EXPECT_EQ(computed[k], first[k]) << k;
  for (std::size_t k = 1; k < 27; ++k) EXPECT_GT(computed[k], computed[k - 1]) << k;
  // Index 26 holds about 0.5 + 27 * 0.1 = 3.2, so index 27 is the first to reach the limit.
  for (std::size_t k = 27; k < computed.size(); ++k) EXPECT_EQ(computed[k], 3.3) << k;
  // Back-calculation holds the sum near 2.8, the value that puts the proportional part plus the
  // sum on the limit, instead of letting it grow through the remaining computations.
  EXPECT_EQ(0.5 * 1 + pid.integral_sum(), 3.3);
}

// integral_after is the limit minus the raw output when a limit cuts in, and 0 otherwise, because
// Ki is 0 and the state starts at zero.
struct LimitCase {
  const char* name;
  double kp, kd, lo, hi, error;
  double expected, integral_after;
};
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }
class PidLimits : public ::testing::TestWithParam<LimitCase> {};

// The first computation (tenth call, N = 1) from a zero state, Ki = 0.
TEST_P(PidLimits, FirstComputation) {
  const auto& c = GetParam();
  PidFloat pid(c.kp, 0, c.kd, c.lo, c.hi, 1, c.error);
  for (int call = 1; call < 10; ++call) pid.call();
  EXPECT_EQ(pid.call(), c.expected);
  EXPECT_EQ(pid.integral_sum(), c.integral_after);
}
// In below_min the raw output is -5, so the sum becomes -3.3 + 5 = 1.7. With crossed limits, 5
// exceeds the maximum -1, which gives an output of -1 and a sum of -1 - 5 = -6; the output is not
// then raised to the minimum 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, PidLimits,
    ::testing::Values(LimitCase{"equal_to_max_is_kept", 1, 0, -3.3, 3.3, 3.3, 3.3, 0},
                      LimitCase{"equal_to_min_is_kept", 1, 0, -3.3, 3.3, -3.3, -3.3, 0},
                      LimitCase{"below_min", 1, 0, -3.3, 3.3, -5, -3.3, 1.7000000000000002},
                      // Raw difference times Kd: no period, no Kp factor.
                      LimitCase{"derivative_only", 0, 2, -10, 10, 1.5, 3, 0},
                      LimitCase{"proportional_plus_derivative", 2, 0.5, -10, 10, 1, 2.5, 0},
                      // The upper limit is tested first, even when it lies below the lower.
                      LimitCase{"crossed_limits_take_max", 1, 0, 1, -1, 5, -1, -6}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(PidFloat, DecimationFollowsNAndStateStartsFromTheParameters) {
  // N = 5: the law runs on call 50 and every 50th call after it.
  BlockUnderTest b({1}, {-777}, {1, 0, 0, -10, 10, 0, 0, 0.25}, {5, 0});
  // mem_out starts at 0.25, which shows for the first 49 calls. The 120 calls cover the
  // computations at 50 and 100 and part of a third period.
  for (int call = 1; call <= 120; ++call) {
    pid_FLOAT_function(FLAG_OUTPUT, b.record());
    const bool computes = call % 50 == 0;
    EXPECT_EQ(b.output(0), call < 50 ? 0.25 : 1.0) << "call " << call;
    EXPECT_EQ(b.int_par(1), computes ? 0 : call % 50) << "call " << call;
  }
}

// NaN compares unequal to 0, so Ki takes part and turns the sum into NaN. Both limit comparisons
// are then false, so NaN reaches the output and mem_out.
TEST(PidFloat, NaNKiCountsAsNonZeroAndNaNPassesTheLimits) {
  PidFloat pid(1, std::numeric_limits<double>::quiet_NaN(), 0, -3.3, 3.3, 1, 1);
  for (int call = 1; call < 10; ++call) pid.call();
  EXPECT_TRUE(std::isnan(pid.call()));
  EXPECT_TRUE(std::isnan(pid.integral_sum()));
  EXPECT_TRUE(std::isnan(pid.mem_out()));
}

TEST(PidFloat, WithoutPositiveNTheCountStopsInsteadOfOverflowing) {
  for (int n : {0, -3}) {
    PidFloat pid(1, 0, 0, -3.3, 3.3, n, 5);
    // Starting one below INT_MAX reaches the end of the range in a single call. Another increment
    // would be signed overflow, which is undefined, so cpt has to stay there while the output
    // keeps showing mem_out.
    pid.b.int_par(1) = INT_MAX - 1;
    pid.b.real_par(7) = 0.5;
    EXPECT_EQ(pid.call(), 0.5);
    EXPECT_EQ(pid.cpt(), INT_MAX);
    EXPECT_EQ(pid.call(), 0.5);
    EXPECT_EQ(pid.cpt(), INT_MAX);
  }
}

TEST(PidFloat, FlagsOtherThanOutputChangeNothing) {
  // With N = 1 and cpt = 9 the next output call would compute, so a flag mistaken for output would
  // change the output as well as the count.
  BlockUnderTest b({1}, {-777}, {1, 0, 0, -3.3, 3.3, 0, 0, 0}, {1, 9});
  orvel_test::expect_flags_ignored(pid_FLOAT_function, b,
                                   {FLAG_INIT, FLAG_UPDATE, FLAG_END, 0, 5, -1});
}

// intPar: Kp, Ki, Kd, min, max, N, error_last, integral_sum, mem_out, cpt.
struct PidInt {
  // The settings and the state share one integer array, with the state in entries 6 to 9. Gains
  // carry 15 fractional bits, so 16384 stands for 0.5 and 32768 for 1.0.
  BlockUnderTest b;
  PidInt(int kp, int ki, int kd, int lo, int hi, int n, double error)
      : b({error}, {-777}, {}, {kp, ki, kd, lo, hi, n, 0, 0, 0, 0}) {}
  double call() {
    pid_INT16_function(FLAG_OUTPUT, b.record());
    return b.output(0);
  }
  // Output of the tenth call (the first computation at N = 1).
  double first_computation() {
    // Checking the count on each of the nine holding calls makes a wrong decimation fail here,
    // before the computed value is looked at.
    for (int call = 1; call < 10; ++call) EXPECT_EQ(call_and_cpt(), call);
    return call();
  }
  int call_and_cpt() {
    call();
    return b.int_par(9);
  }
  int error_last() { return b.int_par(6); }
  int integral_sum() { return b.int_par(7); }
};

struct IntCase {
  const char* name;
  int kp, ki, kd, lo, hi;
  double error;
  double expected;
  int integral_after;
};
void PrintTo(const IntCase& c, std::ostream* os) { *os << c.name; }
class PidInt16 : public ::testing::TestWithParam<IntCase> {};

TEST_P(PidInt16, FirstComputation) {
  const auto& c = GetParam();
  PidInt pid(c.kp, c.ki, c.kd, c.lo, c.hi, 1, c.error);
  EXPECT_EQ(pid.first_computation(), c.expected);
  EXPECT_EQ(pid.integral_sum(), c.integral_after);
  EXPECT_EQ(pid.b.int_par(8), c.expected);
  EXPECT_EQ(pid.b.int_par(9), 0);
}
// In integral_coeff the proportional part is 32767 * 2 >> 15 = 1 and the sum 32766 >> 15 = 0, so
// the output is 1 while the sum keeps its full 32766.
INSTANTIATE_TEST_SUITE_P(
    Cases, PidInt16,
    ::testing::Values(
        // up >> 15 = 2000, limited to 1000; the excess leaves the accumulator.
        IntCase{"limits_high", 16384, 0, 0, -1000, 1000, 4000, 1000, -1000},
        IntCase{"limits_low", 16384, 0, 0, -1000, 1000, -4000, -1000, 1000},
        IntCase{"within_limits", 16384, 0, 0, -1000, 1000, 1000, 500, 0},
        // coeff = (32767 * 16384) >> 15 = 16383; 16383 * 2 stays below 1.0.
        IntCase{"integral_coeff", 32767, 16384, 0, -1000, 1000, 2, 1, 32766},
        // The error truncates toward zero: -3.9 acts as -3; -3 * 16384 >> 15 floors to -2.
        IntCase{"error_truncates_shift_floors", 16384, 0, 0, -1000, 1000, -3.9, -2, 0},
        IntCase{"derivative", 0, 0, 32768, -1000, 1000, 60, 60, 0},
        // 40000 * 32768 >> 15 = 40000, whose low 16 bits read -25536.
        IntCase{"term_wraps_to_16_bits", 32768, 0, 0, -100000, 100000, 40000, -25536, 0},
        // 2^20 * 2^15 leaves 32 bits; the product wraps to 0.
        IntCase{"product_wraps_to_32_bits", 32768, 0, 0, -1000, 1000, 1048576, 0, 0}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(PidInt16, ErrorLastFeedsTheNextDerivative) {
  PidInt pid(0, 0, 32768, -1000, 1000, 1, 100);
  EXPECT_EQ(pid.first_computation(), 100);
  EXPECT_EQ(pid.error_last(), 100);
  // The new error shows only at the next computation, so nine calls still return 100. The tenth
  // gives 40 - 100 = -60, where 100 is the error_last stored by the first computation.
  pid.b.input(0) = 40;
  for (int call = 1; call < 10; ++call) EXPECT_EQ(pid.call(), 100);
  EXPECT_EQ(pid.call(), -60);
}

TEST(PidInt16, IntegralAccumulatesAndZeroKiDiscardsIt) {
  PidInt pid(32767, 16384, 0, -100000, 100000, 1, 1000);
  pid.first_computation();
  // The sum is kept unshifted: the coefficient 16383 times the error 1000. The shift by 15 applies
  // only when the sum enters the output, so small contributions are not lost.
  EXPECT_EQ(pid.integral_sum(), 16383000);
  for (int call = 1; call <= 10; ++call) pid.call();
  EXPECT_EQ(pid.integral_sum(), 32766000);
  // (1000 * 32767 >> 15) + (32766000 >> 15) = 999 + 999
  EXPECT_EQ(pid.b.output(0), 1998);
  // The changed Ki takes effect at the next computation, ten calls on. The sum is then 0 and only
  // the proportional 999 is left.
  pid.b.int_par(1) = 0;
  for (int call = 1; call <= 10; ++call) pid.call();
  EXPECT_EQ(pid.integral_sum(), 0);
  EXPECT_EQ(pid.b.output(0), 999);
}

TEST(PidInt16, WithoutPositiveNTheCountStopsInsteadOfOverflowing) {
  PidInt pid(16384, 0, 0, -1000, 1000, 0, 4000);
  pid.b.int_par(8) = 7;
  // As in the floating-point test, the count is placed one step below its maximum; mem_out = 7
  // shows that no computation takes place.
  pid.b.int_par(9) = INT_MAX - 1;
  EXPECT_EQ(pid.call(), 7);
  EXPECT_EQ(pid.b.int_par(9), INT_MAX);
  EXPECT_EQ(pid.call(), 7);
  EXPECT_EQ(pid.b.int_par(9), INT_MAX);
}

TEST(PidInt16, FlagsOtherThanOutputChangeNothing) {
  BlockUnderTest b({1}, {-777}, {}, {1, 0, 0, -3, 3, 1, 0, 0, 0, 9});
  orvel_test::expect_flags_ignored(pid_INT16_function, b,
                                   {FLAG_INIT, FLAG_UPDATE, FLAG_END, 0, 5, -1});
}

// intPar: Kp, Ki, (unused), fs_div, ui, mem_out, cpt.
TEST(PidInt16Test, CountsDecimationPeriodsAndPosition) {
  BlockUnderTest b({123}, {-1, -1}, {}, {11, 22, 33, 3, 44, 0, 0});
  // Each row is the number of completed periods and the position within the current one. With
  // fs_div = 3 the third call brings the position back to 0 and raises the period count to 1.
  const int expected[][2] = {{0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}};
  for (const auto& e : expected) {
    pid_INT16_test_function(FLAG_OUTPUT, b.record());
    EXPECT_EQ(b.output(0), e[0]);
    EXPECT_EQ(b.output(1), e[1]);
    EXPECT_EQ(b.int_par(5), e[0]);
    EXPECT_EQ(b.int_par(6), e[1]);
  }
  EXPECT_EQ(b.int_par(0), 11);
  EXPECT_EQ(b.int_par(1), 22);
  EXPECT_EQ(b.int_par(2), 33);
  EXPECT_EQ(b.int_par(3), 3);
  EXPECT_EQ(b.int_par(4), 44);
}

TEST(PidInt16Test, FsDivIsUsedWithoutTheFactorTen) {
  // With fs_div = 1 each call completes a period. A factor of ten would leave the first output at
  // 0 and let the second count 1, 2, 3.
  BlockUnderTest b({0}, {-1, -1}, {}, {0, 0, 0, 1, 0, 0, 0});
  for (int call = 1; call <= 3; ++call) {
    pid_INT16_test_function(FLAG_OUTPUT, b.record());
    EXPECT_EQ(b.output(0), call);
    EXPECT_EQ(b.output(1), 0);
  }
}

TEST(PidInt16Test, WithoutPositiveFsDivTheCountStops) {
  // Beginning at INT_MAX checks that neither the count nor the stored period number moves once the
  // end of the range is reached.
  BlockUnderTest b({0}, {-1, -1}, {}, {0, 0, 0, 0, 0, 5, INT_MAX});
  pid_INT16_test_function(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), 5);
  EXPECT_EQ(b.output(1), INT_MAX);
}

TEST(PidInt16Test, FlagsOtherThanOutputChangeNothing) {
  BlockUnderTest b({0}, {-1, -1}, {}, {0, 0, 0, 3, 0, 0, 0});
  orvel_test::expect_flags_ignored(pid_INT16_test_function, b,
                                   {FLAG_INIT, FLAG_UPDATE, FLAG_END, 0, 5, -1});
}

}  // namespace
