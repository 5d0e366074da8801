#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <tuple>
#include <vector>

#include "blocks.h"
#include "block_under_test.hpp"
#include "fake_services.hpp"
#include "protocol_checks.hpp"

namespace {

using orvel_test::BlockUnderTest;

// realPar: [0] step length (written by the model), [1] state ("Initial conditions").
struct StepCase {
  double initial, input, h;
};
void PrintTo(const StepCase& c, std::ostream* os) {
  *os << "x0 " << c.initial << ", u " << c.input << ", h " << c.h;
}
class IntegralStep : public ::testing::TestWithParam<std::tuple<StepCase, const char*>> {};

// A constant input integrates exactly: one step gives x0 + h*u, with no
// rounding left in these cases, in either stepping (the text parameter).
TEST_P(IntegralStep, OneStepAddsHTimesTheInput) {
  const auto c = std::get<0>(GetParam());
  BlockUnderTest b({c.input}, {-1}, {0, c.initial}, {}, std::get<1>(GetParam()));
  integral(FLAG_INIT, b.record());
  b.real_par(0) = c.h;
  integral(FLAG_UPDATE, b.record());
  EXPECT_EQ(b.real_par(1), c.initial + c.h * c.input);
  integral(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), b.real_par(1));
  integral(FLAG_END, b.record());
}
INSTANTIATE_TEST_SUITE_P(Cases, IntegralStep,
                         ::testing::Combine(
                             ::testing::Values(StepCase{0, 1, 2e-5}, StepCase{0, 3, 2e-5},
                                               StepCase{1, -3, 2e-5}, StepCase{0.1, 100, 2e-5},
                                               StepCase{0, 0.5, 0.25}, StepCase{-2, 7, 0.25},
                                               StepCase{0, 4096, 1.0 / 1024}, StepCase{5, 0, 2e-5},
                                               StepCase{0, 3, 0}),
                             ::testing::Values("", "exact", "cash-karp")));

// The exact step is x + h*u itself, rounded once: over a run with inputs
// that change at every step it matches that sum bit for bit.
TEST(Integral, ExactStepIsTheRoundedSumOfHTimesTheInput) {
  BlockUnderTest b({0}, {-1}, {2e-5, 0.3});
  integral(FLAG_INIT, b.record());
  double x = 0.3;
  for (int k = 0; k < 1000; ++k) {
    const double u = std::sin(0.01 * k) * 1e3;
    b.input(0) = u;
    integral(FLAG_UPDATE, b.record());
    x = x + 2e-5 * u;
    ASSERT_EQ(b.real_par(1), x) << "step " << k;
  }
  integral(FLAG_END, b.record());
}

TEST(Integral, AnUnknownSteppingEndsTheRunAtInit) {
  orvel_test::clear_stop_requests();
  BlockUnderTest b({1}, {-1}, {2e-5, 4}, {}, "euler");
  integral(FLAG_INIT, b.record());
  EXPECT_EQ(orvel_test::stop_requests(), 1);
  EXPECT_EQ(orvel_test::stop_message(),
            "integral: unknown stepping \"euler\" (the text parameter is empty, \"exact\" or "
            "\"cash-karp\")");
  integral(FLAG_UPDATE, b.record());
  EXPECT_EQ(b.real_par(1), 4) << "no stepping chosen, no step";
  integral(FLAG_END, b.record());
  orvel_test::clear_stop_requests();
}

TEST(Integral, FollowsTheModelSubStepProtocolOverManySteps) {
  BlockUnderTest b({3}, {-1}, {0, 0.25});
  integral(FLAG_INIT, b.record());
  EXPECT_EQ(b.real_par(1), 0.25) << "init keeps the initial condition";
  integral(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), 0.25) << "the first output is the initial condition";
  double expected = 0.25;
  for (int period = 0; period < 100; ++period) {
    b.real_par(0) = 2e-5;  // written by the model before every sub-step loop
    for (int k = 0; k < 10; ++k) {
      integral(FLAG_OUTPUT, b.record());
      ASSERT_EQ(b.output(0), expected);
      integral(FLAG_UPDATE, b.record());
      expected += 2e-5 * 3;
    }
  }
  EXPECT_EQ(b.real_par(1), expected);
  integral(FLAG_END, b.record());
}

TEST(Integral, ReadsStepLengthInputAndStateAnewAtEveryStep) {
  BlockUnderTest b({1}, {-1}, {0.5, 0});
  integral(FLAG_INIT, b.record());
  integral(FLAG_UPDATE, b.record());
  EXPECT_EQ(b.real_par(1), 0.5);
  b.real_par(0) = 0.25;
  b.input(0) = -2;
  integral(FLAG_UPDATE, b.record());
  EXPECT_EQ(b.real_par(1), 0);
  b.real_par(1) = 10;  // the state may be set from outside between steps
  integral(FLAG_UPDATE, b.record());
  EXPECT_EQ(b.real_par(1), 9.5);
  integral(FLAG_END, b.record());
  EXPECT_EQ(b.record()->ptrPar, nullptr);
}

TEST(Integral, StateStaysUntouchedWithoutAStepAndAfterEnd) {
  BlockUnderTest b({1}, {-1}, {0, 4});
  integral(FLAG_END, b.record());  // end straight after init or even before it
  integral(FLAG_INIT, b.record());
  integral(FLAG_END, b.record());
  b.real_par(0) = 2e-5;
  integral(FLAG_UPDATE, b.record());  // nothing prepared: nothing to step
  EXPECT_EQ(b.real_par(1), 4);
  orvel_test::expect_flags_ignored(integral, b);
}

}  // namespace
