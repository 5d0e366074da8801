// saturation and dead_zone: limits on every input.
#include <gtest/gtest.h>

#include <cmath>

#include "blocks.h"
#include "init_refusal.hpp"

namespace {

using orvel_test::BlockUnderTest;

// Runs saturation and dead_zone on the same kind of case, a pair of limits with inputs and
// expected outputs, one output per input. Neither block carries anything from call to call here,
// so a single output call covers a whole case. Both share one table of refusals, because their
// limits follow the same rules.
struct LimitCase { double lower, upper; std::vector<double> u, expected; };

void expect_cases(orvel_test::Dispatcher block, const std::vector<LimitCase>& cases) {
  for (const auto& c : cases) {
    // Outputs start at 99, which no case expects, so a skipped element is caught.
    BlockUnderTest b(c.u, std::vector<double>(c.u.size(), 99), {c.lower, c.upper});
    orvel_test::init_accepted(block, b);
    block(FLAG_OUTPUT, b.record());
    for (std::size_t i = 0; i < c.u.size(); ++i) {
      // An expected NaN needs its own check, because NaN never equals NaN.
      if (std::isnan(c.expected[i])) EXPECT_TRUE(std::isnan(b.output(i)));
      else EXPECT_EQ(b.output(i), c.expected[i]) << "[" << c.lower << ", " << c.upper << "] at " << c.u[i];
    }
  }
}

TEST(Saturation, ClipsEveryInputToTheLimits) {
  expect_cases(saturation, {
      {-1, 2, {-5, -1, 0.5, 2, 3, INFINITY, -INFINITY, NAN}, {-1, -1, 0.5, 2, 2, 2, -1, NAN}},
      {-INFINITY, 0, {-1e300, 1, -INFINITY}, {-1e300, 0, -INFINITY}} /* one-sided */,
      {1.5, 1.5, {-3, 1.5, 8}, {1.5, 1.5, 1.5}} /* equal limits */});
}

TEST(DeadZone, ZeroInsideShiftedOutside) {
  // Outside the zone the nearer limit is subtracted: -3 - (-1) = -2 and 5 - 2 = 3. With a lower
  // limit of -INFINITY, even -1e300 lies inside the zone and gives 0.
  expect_cases(dead_zone, {
      {-1, 2, {-3, -1, 0, 2, 5, 2.5, NAN, INFINITY, -INFINITY}, {-2, 0, 0, 0, 3, 0.5, NAN, INFINITY, -INFINITY}},
      {0, 0, {-0.25, 0, 0.25}, {-0.25, 0, 0.25}} /* no zone: the input passes */,
      {-INFINITY, 1, {-1e300, 4}, {0, 3}}});
}

TEST(SaturationAndDeadZone, RefuseNaNOrCrossedLimits) {
  using Named = std::pair<orvel_test::Dispatcher, const char*>;
  for (auto [block, type] : {Named{saturation, "saturation"}, Named{dead_zone, "dead_zone"}}) {
    // Infinite and equal limits are valid, as the cases above show; NaN is refused on either side.
    orvel_test::expect_refusals(block, type, {
        {"lower above upper", {0}, {0}, {2, 1}, {}, "", "parameter lower (realPar[0]) = 2 is above upper (realPar[1]) = 1"},
        {"NaN lower", {0}, {0}, {NAN, 1}, {}, "", "parameter lower (realPar[0]) is NaN"},
        {"NaN upper", {0}, {0}, {0, NAN}, {}, "", "parameter upper (realPar[1]) is NaN"},
        {"one limit", {0}, {0}, {1}, {}, "", "expects 2 real parameters, the model gives 1"},
        {"fewer outputs", {0, 1}, {0}, {0, 1}, {}, "", "as many outputs as inputs"}});
  }
}

}  // namespace
