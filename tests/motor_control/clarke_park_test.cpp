// Frame transforms, floating point and Q15.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "block_under_test.hpp"
#include "motor_control_blocks.hpp"
#include "protocol_checks.hpp"

namespace {

using orvel_test::BlockUnderTest;
using orvel_test::Dispatcher;

// in holds the input signals in port order; expected sets the number of outputs as well as their
// values.
struct TransformCase {
  std::string name;
  Dispatcher block;
  std::vector<double> in, expected;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TransformCase. Messages then show the case name instead of raw bytes.
void PrintTo(const TransformCase& c, std::ostream* os) { *os << c.name; }

class Transform : public ::testing::TestWithParam<TransformCase> {};

// Output and update both evaluate the whole transform.
TEST_P(Transform, OutputAndUpdateGiveExactResults) {
  const auto& c = GetParam();
  for (int flag : {FLAG_OUTPUT, FLAG_UPDATE}) {
    // Each flag gets a new block with -777 in its outputs, so an update call that wrote nothing
    // cannot pass on values left by the output call.
    BlockUnderTest b(c.in, std::vector<double>(c.expected.size(), -777));
    c.block(flag, b.record());
    for (std::size_t j = 0; j < c.expected.size(); ++j)
      EXPECT_EQ(b.output(j), c.expected[j]) << "output " << j << ", flag " << flag;
  }
}

// As an input to the integer Clarke block, NaN is expected to count as 0, see clarke_huge_is_zero.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Forward Clarke gives a and (a + 2b) / sqrt(3), hence 3 / sqrt(3) for b = 1.5. The inverse sends
// its second input straight to phase a and weights the first by 0.866, not by a more precise
// sqrt(3) / 2. The last two Park inputs are sine and cosine, in that order: 2, 3, 0.5, 0.25 gives
// 1.5 + 0.5 = 2 and 0.75 - 1 = -0.25.
INSTANTIATE_TEST_SUITE_P(
    Float, Transform,
    ::testing::Values(
        TransformCase{"clarke_unit_a", clarke_FLOAT_function, {1, 0}, {1, 0.5773502691896258}},
        TransformCase{"clarke_b_counts_twice", clarke_FLOAT_function, {0, 1.5},
                      {0, 3 / 1.7320508075688772}},
        TransformCase{"clarke_inv_alpha", clarke_inv_FLOAT_function, {1, 0}, {0, 0.866, -0.866}},
        TransformCase{"clarke_inv_beta", clarke_inv_FLOAT_function, {0, 1}, {1, -0.5, -0.5}},
        TransformCase{"clarke_inv_both", clarke_inv_FLOAT_function, {2, 3},
                      {3, 0.866 * 2 - 1.5, -1.5 - 0.866 * 2}},
        TransformCase{"park_quarter_turn", park_transf_FLOAT_function, {1, 0, 1, 0}, {0, -1}},
        TransformCase{"park_general", park_transf_FLOAT_function, {2, 3, 0.5, 0.25},
                      {3 * 0.5 + 2 * 0.25, 3 * 0.25 - 2 * 0.5}},
        TransformCase{"park_inv_general", park_transf_inv_FLOAT_function, {2, 3, 0.5, 0.25},
                      {2 * 0.25 - 3 * 0.5, 3 * 0.25 + 2 * 0.5}},
        TransformCase{"park_inv_quarter_turn", park_transf_inv_FLOAT_function, {0, -1, 1, 0},
                      {1, 0}}),
    [](const auto& i) { return i.param.name; });

// The Park blocks shift each product right by 15 before adding, and each shift floors: 32767 *
// 32767 >> 15 is 32766, but the negated product gives -32767. That is why park_inv_clamps_to_32768
// ends in 32766 - 32767 = -1, where shifting the sum would give 0. In park_half_angles the inputs
// are halved, so the first output is 4096 + 8192 = 12288. In clarke_inv_no_16_bit_wrap, 40000 *
// 28377 >> 15 is 34639, which reads -30897 in 16 bits.
INSTANTIATE_TEST_SUITE_P(
    Int16, Transform,
    ::testing::Values(
        // 98301 * 18907 >> 15 = 56719, clamped.
        TransformCase{"clarke_clamps_high", clarke_INT16_function, {32767, 32767}, {32767, 32767}},
        TransformCase{"clarke_clamps_low", clarke_INT16_function, {-32768, -32768},
                      {-32768, -32768}},
        TransformCase{"clarke_b_only", clarke_INT16_function, {0, 100}, {0, 115}},
        // The shift rounds toward minus infinity: -200 * 18907 >> 15 = -116.
        TransformCase{"clarke_negative_floors", clarke_INT16_function, {0, -100}, {0, -116}},
        TransformCase{"clarke_truncates_fraction", clarke_INT16_function, {-2.9, 100.7},
                      {-2, (198 * 18907) >> 15}},
        // 40000 wraps to -25536; 1e12 truncates to -2147483648, whose low bits are 0.
        TransformCase{"clarke_wraps_40000", clarke_INT16_function, {40000, 0},
                      {-25536, (-25536 * 18907) >> 15}},
        TransformCase{"clarke_huge_is_zero", clarke_INT16_function, {1e12, kNaN}, {0, 0}},
        // The fraction of input 2 goes out on phase a; h = 12 >> 1.
        TransformCase{"clarke_inv_copies_fraction", clarke_inv_INT16_function, {0, 12.75},
                      {12.75, -6, -6}},
        TransformCase{"clarke_inv_alpha", clarke_inv_INT16_function, {32767, 0},
                      {0, 28376, -28376}},
        TransformCase{"clarke_inv_negative_h_floors", clarke_inv_INT16_function, {0, -5},
                      {-5, 3, 3}},
        TransformCase{"clarke_inv_clamps", clarke_inv_INT16_function, {0, -200000},
                      {-200000, 32767, 32767}},
        // Beyond the Q15 range the product keeps its low 32 bits:
        // 100000 * 28377 = 2837700000 wraps to -1457267296; >> 15 = -44473,
        // whose low 16 bits read 21063.
        TransformCase{"clarke_inv_product_wraps", clarke_inv_INT16_function, {100000, 0},
                      {0, 21063, -21063}},
        // Inputs only truncate to 32 bits: 40000 is not reduced to 16 bits.
        TransformCase{"clarke_inv_no_16_bit_wrap", clarke_inv_INT16_function, {40000, 0},
                      {0, -30897, 30897}},
        TransformCase{"park_quarter_turn", park_transf_INT16_function, {32767, 0, 32767, 0},
                      {0, -32766}},
        // (-32768)(-32768) >> 15 = 32768 truncates to -32768, clamped to -32767.
        TransformCase{"park_lower_bound_is_32767", park_transf_INT16_function,
                      {-32768, 0, 0, -32768}, {-32767, 0}},
        TransformCase{"park_sum_clamps_high", park_transf_INT16_function,
                      {32767, 32767, 32767, 32767}, {32767, 0}},
        TransformCase{"park_half_angles", park_transf_INT16_function, {16384, 8192, 16384, 16384},
                      {12288, -4096}},
        TransformCase{"park_inv_quarter_turn", park_transf_inv_INT16_function,
                      {0, -32766, 32767, 0}, {32766, 0}},
        TransformCase{"park_inv_clamps_to_32768", park_transf_inv_INT16_function,
                      {-32767, 32767, 32767, 32767}, {-32768, -1}},
        TransformCase{"park_inv_half_angles", park_transf_inv_INT16_function,
                      {16384, 8192, 16384, 16384}, {4096, 12288}},
        TransformCase{"park_inv_input_wraps", park_transf_inv_INT16_function,
                      {40000, 0, 0, 16384}, {-12768, 0}}),
    [](const auto& i) { return i.param.name; });

TEST(Transform, FloatBlocksPropagateNaNAndInfinity) {
  const double inf = std::numeric_limits<double>::infinity();
  // A NaN on a enters both outputs, since the second one is formed from a as well as b.
  BlockUnderTest c({kNaN, 0}, {0, 0});
  clarke_FLOAT_function(FLAG_OUTPUT, c.record());
  EXPECT_TRUE(std::isnan(c.output(0)) && std::isnan(c.output(1)));
  BlockUnderTest p({inf, 0, 0, 1}, {0, 0});
  park_transf_FLOAT_function(FLAG_OUTPUT, p.record());
  EXPECT_EQ(p.output(0), inf);
  EXPECT_TRUE(std::isnan(p.output(1)));  // inf * 0
}

TEST(Transform, ParkThenInverseParkReturnsTheInput) {
  const double s = std::sin(0.7), c = std::cos(0.7);
  BlockUnderTest park({0.3, -1.25, s, c}, {0, 0});
  park_transf_FLOAT_function(FLAG_OUTPUT, park.record());
  // The inverse needs the same sine and cosine pair, because the rotation cancels through sin^2 +
  // cos^2 = 1. Rounding in the products is why the checks allow 1e-15 instead of asking for
  // equality.
  BlockUnderTest inv({park.output(0), park.output(1), s, c}, {0, 0});
  park_transf_inv_FLOAT_function(FLAG_OUTPUT, inv.record());
  EXPECT_NEAR(inv.output(0), 0.3, 1e-15);
  EXPECT_NEAR(inv.output(1), -1.25, 1e-15);
}

}  // namespace
