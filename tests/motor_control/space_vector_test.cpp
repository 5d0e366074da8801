// Space-vector modulation (one case per sector, floating point and Q15) and
// the inverter model.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "block_under_test.hpp"
#include "motor_control_blocks.hpp"
#include "protocol_checks.hpp"

namespace {

using orvel_test::BlockUnderTest;
using orvel_test::Dispatcher;

// One shape serves both modulators and the inverter, so a single test body covers the three
// blocks. The inputs and outputs are listed in phase order.
struct ThreePhaseCase {
  std::string name;
  Dispatcher block;
  std::array<double, 3> in, expected;
};
void PrintTo(const ThreePhaseCase& c, std::ostream* os) { *os << c.name; }

class ThreePhase : public ::testing::TestWithParam<ThreePhaseCase> {};

TEST_P(ThreePhase, OutputAndUpdateGiveExactResults) {
  const auto& c = GetParam();
  for (int flag : {FLAG_OUTPUT, FLAG_UPDATE}) {
    // Both flags must compute, so each gets its own block with the outputs at -777; otherwise the
    // second could pass on values left by the first.
    BlockUnderTest b({c.in[0], c.in[1], c.in[2]}, {-777, -777, -777});
    c.block(flag, b.record());
    for (int j = 0; j < 3; ++j)
      EXPECT_EQ(b.output(j), c.expected[j]) << "output " << j << ", flag " << flag;
  }
}

// The sector number in each name is a sum of signs: a positive first reference counts 1, the
// second 2 and the third 4. For example {0.25, -0.625, 0.375} gives 1 + 4 = 5. In sector 1 the
// times 0.25, 0.5 and 0.75 appear in the outputs as 2 * T - 1, that is -0.5, 0 and 0.5.
INSTANTIATE_TEST_SUITE_P(
    SpaceVectorFloat, ThreePhase,
    ::testing::Values(
        ThreePhaseCase{"sector0_all_zero", space_vector_FLOAT_function, {0, 0, 0}, {0, 0, 0}},
        ThreePhaseCase{"sector1", space_vector_FLOAT_function, {0.5, -0.25, -0.25},
                       {0, -0.5, 0.5}},
        // A zero reference is not positive.
        ThreePhaseCase{"sector2_zero_a", space_vector_FLOAT_function, {0, 0.5, -0.5},
                       {-0.5, 0.5, 0.5}},
        ThreePhaseCase{"sector3", space_vector_FLOAT_function, {0.375, 0.25, -0.625},
                       {-0.625, -0.125, 0.625}},
        ThreePhaseCase{"sector4", space_vector_FLOAT_function, {-0.25, -0.125, 0.375},
                       {0.375, 0.125, -0.375}},
        ThreePhaseCase{"sector5", space_vector_FLOAT_function, {0.25, -0.625, 0.375},
                       {0.625, -0.625, -0.125}},
        ThreePhaseCase{"sector6", space_vector_FLOAT_function, {-0.625, 0.375, 0.25},
                       {-0.125, 0.625, -0.625}},
        ThreePhaseCase{"sector7_all_positive", space_vector_FLOAT_function, {1, 1, 1},
                       {-1, -1, -1}},
        // References as the inverse Clarke block gives them for 0.8 at 1.2 rad.
        ThreePhaseCase{"sector1_from_inverse_clarke", space_vector_FLOAT_function,
                       {0.745631268773781, -0.12177418208545099, -0.6238570866883301},
                       {-0.5020829046028791, -0.745631268773781, 0.7456312687737809}}),
    [](const auto& i) { return i.param.name; });

// The sector 1 outputs are 2 * T - 32768 for the times listed below: 16383 gives -2, 8191 gives
// -16386 and 24575 gives 16382. The halving drops the odd bit, so results sit 2 below the round
// values that exact arithmetic on a full scale of 32768 would give. A change in the rounding or in
// the order of shift and sum would show here.
INSTANTIATE_TEST_SUITE_P(
    SpaceVectorInt16, ThreePhase,
    ::testing::Values(
        ThreePhaseCase{"sector0_all_zero", space_vector_INT16_function, {0, 0, 0}, {0, 0, 0}},
        // T1 = (32767 - 16384) >> 1 = 8191, T0 = 16383, T2 = 24575.
        ThreePhaseCase{"sector1", space_vector_INT16_function, {16384, -8192, -8192},
                       {-2, -16386, 16382}},
        ThreePhaseCase{"sector2", space_vector_INT16_function, {-25536, 16384, 0},
                       {-16386, 16382, 30846}},
        // 40000 is -25536 after the 16-bit conversion, so it is not positive.
        ThreePhaseCase{"sector2_input_wraps", space_vector_INT16_function, {40000, 16384, 0},
                       {-16386, 16382, 30846}},
        ThreePhaseCase{"sector3", space_vector_INT16_function, {12000, 8000, -20000},
                       {-20002, -4002, 19998}},
        ThreePhaseCase{"sector4", space_vector_INT16_function, {-8000, -4000, 12000},
                       {11998, 3998, -12002}},
        ThreePhaseCase{"sector5", space_vector_INT16_function, {8000, -20000, 12000},
                       {19998, -20002, -4002}},
        ThreePhaseCase{"sector6", space_vector_INT16_function, {-20000, 12000, 8000},
                       {-4002, 19998, -20002}},
        // VB + VA = 60000 wraps to -5536 inside the block.
        ThreePhaseCase{"sector3_sums_wrap", space_vector_INT16_function, {30000, 30000, -30000},
                       {-30002, -30002, 29998}},
        ThreePhaseCase{"sector7_all_positive", space_vector_INT16_function, {1, 1, 1},
                       {-32768, -32768, -32768}}),
    [](const auto& i) { return i.param.name; });

// Each output is 24 times the leg value minus the mean of the three. For {1, 0, 0} the mean is
// 1/3, which gives 24 * 2/3 = 16 and twice 24 * -1/3 = -8. In the mixed case the mean is -1/24, so
// the first leg gives 6 + 1 = 7. The outputs therefore sum to zero, and equal legs cancel.
INSTANTIATE_TEST_SUITE_P(
    Onduleur, ThreePhase,
    ::testing::Values(ThreePhaseCase{"leg1_high", onduleur_function, {1, 0, 0}, {16, -8, -8}},
                      ThreePhaseCase{"equal_legs", onduleur_function, {0.3, 0.3, 0.3}, {0, 0, 0}},
                      ThreePhaseCase{"mixed", onduleur_function, {0.25, -0.5, 0.125},
                                     {7, -11, 4}}),
    [](const auto& i) { return i.param.name; });

// A comparison of NaN with 0 is false, so a NaN reference adds nothing to the sector number.
// Choosing the sector raises no error; the NaN surfaces later, in the arithmetic on the times.
TEST(SpaceVectorFloat, NaNCountsAsNotPositiveThenPropagates) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Sector 2 from the sign of VB alone; the NaN then reaches every time.
  BlockUnderTest b({nan, 0.5, -0.5}, {0, 0, 0});
  space_vector_FLOAT_function(FLAG_OUTPUT, b.record());
  for (int j = 0; j < 3; ++j) EXPECT_TRUE(std::isnan(b.output(j))) << j;
  // In sector 0 the references are not used at all.
  BlockUnderTest z({nan, nan, nan}, {1, 1, 1});
  // The outputs start at 1, so reading 0 proves that sector 0 writes its constant result and does
  // not just leave the outputs untouched.
  space_vector_FLOAT_function(FLAG_OUTPUT, z.record());
  for (int j = 0; j < 3; ++j) EXPECT_EQ(z.output(j), 0) << j;
}

}  // namespace
