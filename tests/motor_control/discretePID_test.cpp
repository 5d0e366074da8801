#include <gtest/gtest.h>

#include <vector>

#include "blocks.h"
#include "block_under_test.hpp"
#include "protocol_checks.hpp"

namespace {

using orvel_test::BlockUnderTest;

// realPar: Kp, Ki, Kd, min, max, error_last, integral_sum.
struct Step {
  double error, action, error_last, integral_sum;
};
struct DiscretePidCase {
  const char* name;
  double kp, ki, kd, lo, hi;
  std::vector<Step> steps;
};
void PrintTo(const DiscretePidCase& c, std::ostream* os) { *os << c.name; }
class DiscretePid : public ::testing::TestWithParam<DiscretePidCase> {};

// Every output call computes; no decimation.
TEST_P(DiscretePid, SuccessiveCalls) {
  const auto& c = GetParam();
  BlockUnderTest b({0}, {-777}, {c.kp, c.ki, c.kd, c.lo, c.hi, 0, 0});
  int call = 0;
  for (const auto& s : c.steps) {
    ++call;
    b.input(0) = s.error;
    discretePID(FLAG_OUTPUT, b.record());
    EXPECT_EQ(b.output(0), s.action) << "call " << call;
    EXPECT_EQ(b.real_par(5), s.error_last) << "call " << call;
    EXPECT_EQ(b.real_par(6), s.integral_sum) << "call " << call;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DiscretePid,
    ::testing::Values(
        // Ki = 0: clamp(Kp * e + Kd * (e - previous e)) on every call.
        DiscretePidCase{"pd_clamps", 2, 0, 0.5, -10, 10,
                        {{1, 2.5, 1, 0}, {3, 7, 3, 0}, {-2, -6.5, -2, 0}, {20, 10, 20, -41}}},
        // The integral gain is not scaled by Kp.
        DiscretePidCase{"integral_without_kp", 2, 0.5, 0, -10, 10,
                        {{1, 2.5, 1, 0.5}, {1, 3, 1, 1}, {1, 3.5, 1, 1.5}}},
        // The excess over a limit comes out of the sum; Ki = 0 would discard it.
        DiscretePidCase{"back_calculation", 1, 1, 0, -2, 2,
                        {{1.5, 2, 1.5, 0.5}, {1.5, 2, 1.5, 0.5}, {-4, -2, -4, 2}}},
        DiscretePidCase{"limit_itself_is_kept", 1, 0, 0, -2, 2, {{2, 2, 2, 0}, {-2, -2, -2, 0}}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(DiscretePid, FlagsOtherThanOutputChangeNothing) {
  BlockUnderTest b({1}, {-777}, {1, 1, 1, -3, 3, 0.5, 0.25});
  orvel_test::expect_flags_ignored(discretePID, b, {FLAG_INIT, FLAG_UPDATE, FLAG_END, 0, 5, -1});
}

}  // namespace
