/*
 * Checks compFilt, which estimates a tilt angle by blending integrated gyro rate with an
 * accelerometer angle. Init seeds the estimate, update advances it and output publishes it, with
 * the estimate kept in the block's own real parameters between calls. The sampling period comes
 * from a setting shared by the tests, so it must be set before init.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "blocks.h"
#include "block_under_test.hpp"
#include "fake_services.hpp"
#include "protocol_checks.hpp"

namespace {

using orvel_test::BlockUnderTest;

struct AngleCase {
  const char* name;
  double accX, accY, accZ, expected;
};
void PrintTo(const AngleCase& c, std::ostream* os) { *os << c.name; }
class CompFiltInit : public ::testing::TestWithParam<AngleCase> {};

// Init seeds the estimate with the accelerometer angle (single-precision
// arctangent) and takes the sampling period from the main program.
TEST_P(CompFiltInit, SeedsTheEstimateWithTheAccelerometerAngle) {
  const auto c = GetParam();
  orvel_test::set_Tsamp(0.0002);
  // realPar[0] is the gyro weight; 123 and 456 are fillers that init must replace with the
  // sampling period and the seeded angle.
  BlockUnderTest b({c.accX, c.accY, c.accZ, 0}, {-1}, {0.98, 123, 456});
  compFilt(FLAG_INIT, b.record());
  EXPECT_EQ(b.real_par(1), 0.0002);
  EXPECT_EQ(b.real_par(2), c.expected);
  EXPECT_EQ(b.output(0), -1) << "init writes no output";
  compFilt(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), c.expected);
}
// The angle is atan2(accX, norm of accY and accZ), with the norm taking the sign of accZ. For accY
// 3 and accZ 4 the norm is 5; for accX 1 and accZ -1 the result is atan2(1, -1), about 2.356.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompFiltInit,
    ::testing::Values(AngleCase{"at_rest", 0, 0, 9.81, 0},
                      AngleCase{"forty_five_degrees", 1, 0, 1, 0.78539818525314331},
                      // a negative accZ negates the denominator
                      AngleCase{"upside_down", 1, 0, -1, 2.3561944961547852},
                      AngleCase{"minus_zero_accZ_counts_as_positive", 0, 0, -0.0, 0},
                      // the single-precision arctangent, not the double one
                      AngleCase{"single_precision", 1, 0, 3, 0.32175055146217346},
                      AngleCase{"accY_enters_the_norm", 1, 3, 4, static_cast<double>(std::atan2(1.0f, 5.0f))}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CompFilt, UpdateBlendsGyroIntegrationAndAccelerometer) {
  orvel_test::set_Tsamp(0.01);
  BlockUnderTest b({0, 0, 9.81, 0.5}, {0}, {0.98, 0, 0});
  compFilt(FLAG_INIT, b.record());
  compFilt(FLAG_UPDATE, b.record());
  // accelerometer angle 0: only the gyro path, 0.98 * (0 + 0.01 * 0.5)
  EXPECT_EQ(b.real_par(2), 0.98 * 0.005);
  // Saved before the next update overwrites it, as the expected value below depends on it.
  const double previous = b.real_par(2);

  b.input(0) = 1;  // tilted 45 degrees now
  b.input(2) = 1;
  compFilt(FLAG_UPDATE, b.record());
  // With previous at 0.0049, the gyro path gives (0.0049 + 0.005) * 0.98 = 0.009702 and the
  // accelerometer adds 0.02 * 0.7854, about 0.0157.
  EXPECT_EQ(b.real_par(2), (1 - 0.98) * 0.78539818525314331 + (previous + 0.01 * 0.5) * 0.98);
  compFilt(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), b.real_par(2));
  // The sampling period is shared state, so it is put back for later tests.
  orvel_test::set_Tsamp(0.0002);
}

TEST(CompFilt, EndAndUnknownFlagsChangeNothing) {
  BlockUnderTest b({1, 0, 1, 2}, {3}, {0.98, 0.01, 0.5});
  orvel_test::expect_flags_ignored(compFilt, b, {FLAG_END, 0, 5, -1});
}

}  // namespace
