/*
 * Checks a block that turns an angle and an amplitude K into three sine waves, each of the form -K
 * * sin(theta - shift), with shifts of zero, one third and two thirds of a turn. The table of
 * cases is run in the output phase and compared exactly, and a last test makes sure that the other
 * flags compute nothing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "blocks.h"
#include "block_under_test.hpp"
#include "protocol_checks.hpp"

namespace {

using orvel_test::BlockUnderTest;

struct EmfCase {
  const char* name;
  double theta, K, a, b, c;
};
void PrintTo(const EmfCase& c, std::ostream* os) { *os << c.name; }
class FemFunctionTest : public ::testing::TestWithParam<EmfCase> {};

TEST_P(FemFunctionTest, ThreePhaseShapes) {
  const auto c = GetParam();
  BlockUnderTest b({c.theta, c.K}, {9, 9, 9});
  fem_function(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), c.a);
  // EXPECT_EQ treats 0.0 and -0.0 as equal, so the sign needs its own check. At angle 0 the first
  // phase is -1 * 0.0 = -0.0.
  EXPECT_EQ(std::signbit(b.output(0)), std::signbit(c.a));
  EXPECT_EQ(b.output(1), c.b);
  EXPECT_EQ(b.output(2), c.c);
}

// The shifts are the decimal 2.0943951023933334 and 4.188790204786667, so at
// theta = 0 phases b and c are not exactly +-sqrt(3)/2.
INSTANTIATE_TEST_SUITE_P(
    Cases, FemFunctionTest,
    ::testing::Values(
        EmfCase{"zero_angle_unit_amplitude", 0, 1, -0.0, 0.8660254037843697, -0.8660254037845765},
        EmfCase{"quarter_turn_amplitude_2", 1.5707963267948966, 2, -2,
                -2 * std::sin(1.5707963267948966 - 2.0943951023933334),
                -2 * std::sin(1.5707963267948966 - 4.188790204786667)},
        EmfCase{"zero_amplitude", 1, 0, -0.0, -0.0, 0.0},
        EmfCase{"simulation_constant", 0, 0.030666666666666665,
                -0.030666666666666665 * 0.0, -0.030666666666666665 * -0.8660254037843697,
                -0.030666666666666665 * 0.8660254037845765}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FemFunction, OnlyTheOutputPhaseComputes) {
  // With both inputs at 1 no phase is zero, so an unwanted computation would show against the
  // zeroed outputs.
  BlockUnderTest b({1, 1}, {0, 0, 0});
  orvel_test::expect_flags_ignored(fem_function, b,
                                   {FLAG_INIT, FLAG_UPDATE, FLAG_END, 0, 5, -1});
}

}  // namespace
