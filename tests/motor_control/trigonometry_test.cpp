// Sine and cosine (floating point and Q15 table) and the angle wrap.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "block_under_test.hpp"
#include "motor_control_blocks.hpp"
#include "protocol_checks.hpp"

namespace {

using orvel_test::BlockUnderTest;
using orvel_test::Dispatcher;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Each call builds its own block, so no result depends on an earlier one. The flag defaults to the
// output phase; only the test of the update phase passes another.
double run(Dispatcher block, double u, int flag = FLAG_OUTPUT) {
  BlockUnderTest b({u}, {-777});
  block(flag, b.record());
  return b.output(0);
}

// The unit of the input depends on the block: turns for the floating-point sine and cosine,
// 1/65536 of a turn for the Q15 pair, and radians for the wrap.
struct AngleCase {
  std::string name;
  Dispatcher block;
  double in, expected;
};
void PrintTo(const AngleCase& c, std::ostream* os) { *os << c.name; }
class Angle : public ::testing::TestWithParam<AngleCase> {};

TEST_P(Angle, ExactOutput) {
  const auto& c = GetParam();
  // The comparison is exact, so a change in the order of floating-point operations can fail a case
  // even when the result is mathematically the same. It does not tell 0.0 from -0.0.
  EXPECT_EQ(run(c.block, c.in), c.expected);
}

// The input range 0 to 1 covers the angles from -pi to pi, so 0.5 is angle zero. Input 0.75 is
// then pi/2, where the sine is 1, and input 0 is -pi, where the sine of the rounded constant is
// about -1.22e-16 and not 0.
INSTANTIATE_TEST_SUITE_P(
    Float, Angle,
    ::testing::Values(AngleCase{"sin_half_turn_is_zero", sin_FLOAT_function, 0.5, 0.0},
                      AngleCase{"sin_three_quarters", sin_FLOAT_function, 0.75, 1.0},
                      AngleCase{"sin_quarter", sin_FLOAT_function, 0.25, -1.0},
                      AngleCase{"sin_zero", sin_FLOAT_function, 0, -1.2246467991473532e-16},
                      AngleCase{"cos_half_turn", cos_FLOAT_function, 0.5, 1.0},
                      AngleCase{"cos_zero", cos_FLOAT_function, 0, -1.0},
                      AngleCase{"cos_full_turn", cos_FLOAT_function, 1, -1.0}),
    [](const auto& i) { return i.param.name; });

// Between table entries, 256 units apart, the result is interpolated and rounded down. Entry 1 of
// the sine is 804, so 128 gives 402 and 100 gives 804 * 100 / 256 = 314. For -100 the value is
// about -314.06, which goes down to -315, and for 65535 it is about -3.14, which becomes -4.
INSTANTIATE_TEST_SUITE_P(
    Int16, Angle,
    ::testing::Values(AngleCase{"sin_0", sin_INT16_function, 0, 0},
                      AngleCase{"sin_128", sin_INT16_function, 128, 402},
                      AngleCase{"sin_8192", sin_INT16_function, 8192, 23170},
                      AngleCase{"sin_16384", sin_INT16_function, 16384, 32767},
                      AngleCase{"sin_32768", sin_INT16_function, 32768, 0},
                      AngleCase{"sin_49152", sin_INT16_function, 49152, -32767},
                      AngleCase{"sin_65536_wraps", sin_INT16_function, 65536, 0},
                      AngleCase{"sin_100", sin_INT16_function, 100, 314},
                      AngleCase{"sin_minus_100_floors", sin_INT16_function, -100, -315},
                      AngleCase{"sin_40000", sin_INT16_function, 40000, -20941},
                      AngleCase{"sin_fraction_truncates", sin_INT16_function, 128.9, 402},
                      // Interpolates towards the repeated first entry.
                      AngleCase{"sin_last_step", sin_INT16_function, 65535, -4},
                      AngleCase{"sin_nan_is_angle_0", sin_INT16_function, kNaN, 0},
                      AngleCase{"sin_huge_is_angle_0", sin_INT16_function, 1e12, 0},
                      AngleCase{"cos_0", cos_INT16_function, 0, 32767},
                      AngleCase{"cos_128", cos_INT16_function, 128, 32762},
                      AngleCase{"cos_16384", cos_INT16_function, 16384, 0},
                      AngleCase{"cos_16512", cos_INT16_function, 16512, -402},
                      AngleCase{"cos_32768", cos_INT16_function, 32768, -32767},
                      AngleCase{"cos_100", cos_INT16_function, 100, 32763},
                      AngleCase{"cos_40000", cos_INT16_function, 40000, -25200},
                      AngleCase{"cos_minus_65536_wraps", cos_INT16_function, -65536, 32767},
                      AngleCase{"cos_nan_is_angle_0", cos_INT16_function, kNaN, 32767},
                      AngleCase{"cos_huge_is_angle_0", cos_INT16_function, -1e12, 32767}),
    [](const auto& i) { return i.param.name; });

// 3.14159265359 and its negative both map to +1; 3 * 3.14159265359 lies just
// past the wrap and comes out just above -1.
INSTANTIATE_TEST_SUITE_P(
    ModuloPi, Angle,
    ::testing::Values(AngleCase{"zero", modulo_pi_function, 0, 0},
                      AngleCase{"plus_pi", modulo_pi_function, 3.14159265359, 1.0},
                      AngleCase{"minus_pi", modulo_pi_function, -3.14159265359, 1.0},
                      AngleCase{"four", modulo_pi_function, 4, -0.7267604552649212},
                      AngleCase{"minus_four", modulo_pi_function, -4, 0.7267604552649212},
                      AngleCase{"ten", modulo_pi_function, 10, -0.8169011381623028},
                      AngleCase{"thousand", modulo_pi_function, 1000, 0.3098861837697072},
                      AngleCase{"three_pi", modulo_pi_function, 3 * 3.14159265359,
                                -0.9999999999999997},
                      AngleCase{"1e10_counts_turns", modulo_pi_function, 1e10,
                                -0.16230249410692954},
                      // Past 32 bits of turns: the exact remainder.
                      AngleCase{"1e11_exact_remainder", modulo_pi_function, 1e11,
                                0.3769736188043352},
                      AngleCase{"minus_1e11_exact_remainder", modulo_pi_function, -1e11,
                                -0.3769736188043352}),
    [](const auto& i) { return i.param.name; });

TEST(SinCosInt16, TableHoldsRoundedQ15SineAtEveryStep) {
  const double two_pi = 6.283185307179586;
  // A multiple of 256 falls exactly on a table entry, so interpolation adds nothing and the output
  // is the entry itself.
  for (int i = 0; i < 256; ++i) {
    const double expected_sin = std::round(32767 * std::sin(two_pi * i / 256));
    EXPECT_EQ(run(sin_INT16_function, 256.0 * i), expected_sin) << "sin entry " << i;
    // cos of step i reads entry (64 - i) mod 256.
    const double expected_cos = std::round(32767 * std::sin(two_pi * ((64 - i + 256) % 256) / 256));
    // This follows from cos(x) = sin(pi/2 - x), a quarter turn being 64 steps. Adding 256 before
    // the remainder keeps the operand positive: step 255 gives 64 - 255 + 256 = 65.
    EXPECT_EQ(run(cos_INT16_function, 256.0 * i), expected_cos) << "cos step " << i;
  }
}

// No angle can be derived from these inputs, and unlike the Q15 blocks, which fall back to angle 0
// for NaN, the floating-point ones pass NaN on.
TEST(SinCosFloat, NaNAndInfinityGiveNaN) {
  for (double u : {kNaN, kInf, -kInf}) {
    EXPECT_TRUE(std::isnan(run(sin_FLOAT_function, u))) << u;
    EXPECT_TRUE(std::isnan(run(cos_FLOAT_function, u))) << u;
  }
}

TEST(ModuloPi, UpdateComputesLikeOutput) {
  // The input 4 is 4 / 3.14159 = 1.27324 half turns; taking off one full turn, 2, leaves -0.72676,
  // the same result as in the output phase.
  EXPECT_EQ(run(modulo_pi_function, 4, FLAG_UPDATE), -0.7267604552649212);
}

TEST(ModuloPi, NaNAndInfinityGiveNaN) {
  for (double u : {kNaN, kInf, -kInf}) EXPECT_TRUE(std::isnan(run(modulo_pi_function, u))) << u;
}

TEST(ModuloPi, HugeAnglesStayInRange) {
  // 1.3e10 is about 2.07e9 turns and still fits a signed 32-bit count, while 4e10 is about 6.4e9
  // turns and does not. The values up to 1e300 are far beyond any integer type, so a plain
  // conversion of the turn count would be undefined.
  for (double u : {1.3e10, 4e10, 1e15, 1e20, 1e300, -1e300, -5e17}) {
    const double y = run(modulo_pi_function, u);
    // Only the range is checked here. Both ends are allowed, since rounding near the wrap can land
    // on either.
    EXPECT_LE(y, 1.0) << u;
    EXPECT_GE(y, -1.0) << u;
  }
}

}  // namespace
