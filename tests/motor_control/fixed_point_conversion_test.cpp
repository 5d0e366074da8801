// Shifts and conversions between the integer and floating-point parts.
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

// shift becomes intPar[0] for every block in the table; the conversion cases just carry 0. Because
// in and expected are doubles, the 32-bit limits appear as floating-point values.
struct ConversionCase {
  std::string name;
  Dispatcher block;
  int shift;
  double in, expected;
};
void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }
class Conversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, OutputAndUpdateGiveExactResults) {
  const auto& c = GetParam();
  for (int flag : {FLAG_OUTPUT, FLAG_UPDATE}) {
    // A new block per flag, with -777 in the output, shows that update computes by itself.
    BlockUnderTest b({c.in}, {-777}, {}, {c.shift});
    c.block(flag, b.record());
    EXPECT_EQ(b.output(0), c.expected) << "flag " << flag;
    // A count such as 33 acts as a smaller one, yet the stored parameter must stay as given.
    EXPECT_EQ(b.int_par(0), c.shift);
  }
}

// Shift inputs truncate toward zero to 32 bits first: 5.9 becomes 5, and 5 << 3 is 40. The count
// is taken modulo 32, so 33 acts as 1 and -1 as 31. NaN and values outside the range convert to
// -2147483648; shifted left by 1 that is 0, and shifted right by 31 it is -1. Bits pushed out on
// the left are lost: 268435457 * 16 is 2^32 + 16, which leaves 16.
INSTANTIATE_TEST_SUITE_P(
    Cases, Conversion,
    ::testing::Values(
        ConversionCase{"left_truncates_then_shifts", shift_left_function, 3, 5.9, 40},
        ConversionCase{"left_negative_truncates_toward_zero", shift_left_function, 3, -1.5, -8},
        ConversionCase{"left_wraps_into_sign", shift_left_function, 3, 268435456, -2147483648.0},
        ConversionCase{"left_loses_high_bits", shift_left_function, 4, 268435457, 16},
        ConversionCase{"left_count_33_is_1", shift_left_function, 33, 7, 14},
        ConversionCase{"left_count_minus_1_is_31", shift_left_function, -1, 1, -2147483648.0},
        ConversionCase{"left_by_0_truncates", shift_left_function, 0, -32768.7, -32768},
        ConversionCase{"left_nan", shift_left_function, 1, kNaN, 0},
        ConversionCase{"right_floors_negative", shift_right_function, 3, -9, -2},
        ConversionCase{"right_positive", shift_right_function, 3, 9, 1},
        ConversionCase{"right_minus_one_stays", shift_right_function, 3, -1, -1},
        ConversionCase{"right_count_35_is_3", shift_right_function, 35, 64, 8},
        ConversionCase{"right_out_of_range", shift_right_function, 31, 3e9, -1},
        ConversionCase{"int_negative", convert_to_INT_function, 0, -2.7, -2},
        ConversionCase{"int_positive", convert_to_INT_function, 0, 2.7, 2},
        ConversionCase{"int_top_of_range", convert_to_INT_function, 0, 2147483647.9, 2147483647},
        ConversionCase{"int_bottom_of_range", convert_to_INT_function, 0, -2147483648.9,
                       -2147483648.0},
        ConversionCase{"int_just_above_range", convert_to_INT_function, 0, 2147483648.0,
                       -2147483648.0},
        ConversionCase{"int_3e9", convert_to_INT_function, 0, 3e9, -2147483648.0},
        ConversionCase{"int_nan", convert_to_INT_function, 0, kNaN, -2147483648.0},
        ConversionCase{"int_infinity", convert_to_INT_function, 0, -kInf, -2147483648.0},
        ConversionCase{"float_copies", convert_to_FLOAT_function, 0, 2.5, 2.5},
        ConversionCase{"float_infinity", convert_to_FLOAT_function, 0, kInf, kInf},
        ConversionCase{"float_minus_infinity", convert_to_FLOAT_function, 0, -kInf, -kInf}),
    [](const auto& i) { return i.param.name; });

// This case stays out of the table because the exact comparison there fails for NaN even when the
// block copies it.
TEST(ConvertToFloat, PassesNaN) {
  BlockUnderTest b({kNaN}, {0});
  convert_to_FLOAT_function(FLAG_OUTPUT, b.record());
  EXPECT_TRUE(std::isnan(b.output(0)));
}

}  // namespace
