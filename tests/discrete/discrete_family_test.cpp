// The discrete family's diagram, generated and run as a model program: each
// column against its closed form in the period count k (T = 0.5 s).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "recorded_run.hpp"

namespace {

TEST(DiscreteFamilyDiagram, EveryColumnFollowsItsClosedForm) {
  const auto rows = orvel_test::run_and_read(DISCRETE_FAMILY, "discrete_family", 5.0, 11);
  ASSERT_EQ(rows.size(), 10u);
  auto integral = [](double k) { return std::min(k * k / 4, 4.0); };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const double k = static_cast<double>(i);
    const double half_k = std::ldexp(1.0, -static_cast<int>(i));  // 0.5^k
    const auto& r = rows[i];
    EXPECT_EQ(r[0], 0.5 * k) << "time";
    EXPECT_EQ(r[1], k) << "counter through a delay, k " << i;
    EXPECT_EQ(r[2], 1 - half_k) << "first-order step, k " << i;
    EXPECT_EQ(r[3], 4 - (k + 3) * half_k) << "double pole step, k " << i;
    EXPECT_EQ(r[4], 2 * (1 - half_k)) << "state space, k " << i;
    EXPECT_EQ(r[5], integral(k)) << "trapezoidal integral of 2t held at 4, k " << i;
    EXPECT_EQ(r[6], i == 0 ? 0 : (integral(k) - integral(k - 1)) / 0.5) << "derivative, k " << i;
    EXPECT_EQ(r[7], i == 0 ? 0 : i == 1 ? 1.0 / 3 : k - 1) << "mean of 3, k " << i;
    EXPECT_EQ(r[8], 3 * std::floor(k / 3)) << "hold of 3, k " << i;
    EXPECT_EQ(r[9], k - 1) << "filter with tau = 0, k " << i;
    EXPECT_EQ(r[10], std::min(k / 2, 1.0)) << "clamped integral action, k " << i;
  }
}

// A denominator with a0 = 0 passes the generator (the sizes are right) and
// is refused by the block at init: status 1, the message on stderr, no
// period run, so no recording row.
TEST(DiscreteFamilyDiagram, RefusedParameterEndsTheProgramBeforeTheFirstPeriod) {
  orvel_test::TempWorkingDir dir;
  const auto r = orvel_test::run_program({DISCRETE_REFUSAL, "-f", "1"});
  EXPECT_EQ(r.exit_status, 1);
  // A module without a table: the message names the block by its type.
  EXPECT_EQ(r.err, "discrete_tf: a: a[0] must not be 0\n");
  EXPECT_EQ(orvel_test::read_file(dir.path() / "discrete_refusal.csv").find('\n', 0),
            std::string::npos) << "nothing but the header, if anything";
}

}  // namespace
