/*
 * Checks that rate_limiter moves its output towards the input by at most rate times sampling
 * period per call. The period is set through the fake services and outlives a test, so the tests
 * that change it to 0.25 put 0.0002 back. The previous output is the block's memory, which makes
 * the order of inputs part of each case.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "blocks.h"
#include "fake_services.hpp"
#include "init_refusal.hpp"

namespace {

using orvel_test::BlockUnderTest;

struct RateCase { double rising, falling, initial; std::vector<double> u, expected; };

TEST(RateLimiter, RisesAndFallsAtMostAtTheSlewRates) {
  // A period of 0.25 makes the steps 1 and 0.5 exact in binary, so the outputs can be compared
  // with EXPECT_EQ.
  orvel_test::set_Tsamp(0.25);  // rising 4/s: 1 per period; falling -2/s: 0.5 per period
  // From 3 towards 0 the output loses 0.5 per call: 2.5, 2, 1.5 and so on. In the last case the
  // second step is INFINITY - INFINITY, a NaN, and the third subtracts 0.5 from infinity, which
  // leaves infinity.
  const RateCase cases[] = {
      {4, -2, 0, {3, 3, 3, 3, 0, 0, 0, 0, 0, 0, 0}, {1, 2, 3, 3, 2.5, 2, 1.5, 1, 0.5, 0, 0}},
      {4, -2, 0, {0.75, 0.5, 0.25, -0.25}, {0.75, 0.5, 0.25, -0.25}} /* slow moves pass */,
      // A ramp of 2 per period up, then 3 per period down: the output moves at the limits.
      {4, -2, 0, {2, 4, 6, 1, -2, -5}, {1, 2, 3, 2.5, 2, 1.5}},
      {INFINITY, -INFINITY, 5, {-7, 9}, {-7, 9}} /* no limits */,
      {0, 0, 1.25, {9, -9}, {1.25, 1.25}} /* frozen */,
      {4, -2, 0, {2, NAN, 2, INFINITY}, {1, 1, 2, 3}} /* NaN keeps the output */,
      {INFINITY, -2, 0, {INFINITY, INFINITY, 0}, {INFINITY, INFINITY, INFINITY}} /* no defined step keeps it */};
  for (const auto& c : cases) {
    BlockUnderTest b({0}, {99}, {c.rising, c.falling, c.initial});
    orvel_test::init_accepted(rate_limiter, b);
    EXPECT_EQ(b.output(0), c.initial) << "init writes the initial output";
    for (std::size_t k = 0; k < c.u.size(); ++k) {
      b.input(0) = c.u[k];
      rate_limiter(FLAG_OUTPUT, b.record());
      EXPECT_EQ(b.output(0), c.expected[k]) << "rates " << c.rising << ", " << c.falling << " at k = " << k;
    }
    rate_limiter(FLAG_END, b.record());
  }
  orvel_test::set_Tsamp(0.0002);
}

TEST(RateLimiter, SlopePerSecondAtTheModelsPeriod) {
  orvel_test::set_Tsamp(0.0002);
  BlockUnderTest b({1}, {0}, {10, -10, 0});  // 10/s: 0.002 per period
  orvel_test::init_accepted(rate_limiter, b);
  for (int k = 0; k < 250; ++k) rate_limiter(FLAG_OUTPUT, b.record());
  // 250 steps of 0.002 add up to 0.5; the tolerance covers the rounding, since 0.002 has no exact
  // binary form.
  EXPECT_NEAR(b.output(0), 0.5, 1e-12);  // half a second at 10/s
  rate_limiter(FLAG_END, b.record());
}

TEST(RateLimiter, RatesChangedWhileRunningActAtTheNextPeriod) {
  orvel_test::set_Tsamp(0.25);
  BlockUnderTest b({10}, {0}, {4, -2, 0});
  orvel_test::init_accepted(rate_limiter, b);
  rate_limiter(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), 1);
  // The block has to read the rate from realPar at each call, not keep a step computed at init: 1
  // + 8 * 0.25 = 3.
  b.real_par(0) = 8;  // 2 per period from now on
  rate_limiter(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), 3);
  rate_limiter(FLAG_END, b.record());
  orvel_test::set_Tsamp(0.0002);
}

TEST(RateLimiter, RefusesBadRates) {
  // Zero and infinite rates are accepted, as the cases above show, but the initial output must be
  // finite.
  orvel_test::expect_refusals(rate_limiter, "rate_limiter", {
      {"negative rising", {0}, {0}, {-1, -1, 0}, {}, "", "parameter rising (realPar[0]) = -1 is negative"},
      {"positive falling", {0}, {0}, {1, 1, 0}, {}, "", "parameter falling (realPar[1]) = 1 is positive"},
      {"NaN rising", {0}, {0}, {NAN, -1, 0}, {}, "", "parameter rising (realPar[0]) is NaN"},
      {"NaN falling", {0}, {0}, {1, NAN, 0}, {}, "", "parameter falling (realPar[1]) is NaN"},
      {"infinite initial", {0}, {0}, {1, -1, INFINITY}, {}, "", "parameter initial (realPar[2])"},
      {"two inputs", {0, 0}, {0}, {1, -1, 0}, {}, "", "expects 1 input and 1 output, the model gives 2 and 1"}});
}

}  // namespace
