/*
 * Checks that antideadzone shifts its input away from zero: the upper offset is added to inputs of
 * zero or more, the lower one to negative inputs. A parameterised test covers the arithmetic in
 * the output phase, and a separate test shows that the other flags change nothing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

#include "blocks.h"
#include "block_under_test.hpp"
#include "protocol_checks.hpp"

namespace {

using orvel_test::BlockUnderTest;

struct OffsetCase {
  double u, expected;
};
void PrintTo(const OffsetCase& c, std::ostream* os) { *os << "u = " << c.u; }
class AntideadzoneTest : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(AntideadzoneTest, AddsUpperToNonNegativeAndLowerToNegative) {
  const auto c = GetParam();
  // The real parameters are the upper offset, then the lower one; the lower is itself negative and
  // is added, so -1 becomes -1.1.
  BlockUnderTest b({c.u}, {0}, {0.1, -0.1});
  antideadzone(FLAG_OUTPUT, b.record());
  // An expected NaN needs isnan because EXPECT_EQ on two NaNs fails.
  if (std::isnan(c.expected)) EXPECT_TRUE(std::isnan(b.output(0)));
  else EXPECT_EQ(b.output(0), c.expected);
}
// -0.0 takes the upper offset, so the choice follows the comparison with zero and not the sign
// bit. With ±1e-300 the input is lost in rounding and only the chosen offset remains.
INSTANTIATE_TEST_SUITE_P(Cases, AntideadzoneTest,
                         ::testing::Values(OffsetCase{0, 0.1}, OffsetCase{-0.0, 0.1},
                                           OffsetCase{-1, -1.1}, OffsetCase{2, 2.1},
                                           OffsetCase{1e-300, 0.1}, OffsetCase{-1e-300, -0.1},
                                           OffsetCase{-INFINITY, -INFINITY},
                                           OffsetCase{std::numeric_limits<double>::quiet_NaN(),
                                                      std::numeric_limits<double>::quiet_NaN()}));

TEST(Antideadzone, OnlyTheOutputPhaseComputes) {
  BlockUnderTest b({1}, {0}, {0.1, -0.1});
  orvel_test::expect_flags_ignored(antideadzone, b, {FLAG_INIT, FLAG_UPDATE, FLAG_END, 0, 5, -1});
}

}  // namespace
