#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "block_steps.hpp"
#include "blocks.h"

namespace {

using orvel_test::BlockUnderTest;

// realPar = b..., a...; intPar = {nb, na}.
std::vector<double> tf_response(std::vector<double> num, std::vector<double> den,
                                const std::vector<double>& u) {
  std::vector<double> par = num;
  par.insert(par.end(), den.begin(), den.end());
  BlockUnderTest b({0}, {0}, par, {static_cast<int>(num.size()), static_cast<int>(den.size())});
  return orvel_test::run(discrete_tf, b, u);
}

struct ExactCase {
  const char* label;
  std::vector<double> num, den, u, expected;
};
void PrintTo(const ExactCase& c, std::ostream* os) { *os << c.label; }
class DiscreteTfExact : public ::testing::TestWithParam<ExactCase> {};

// Coefficients and inputs chosen so that every value is exact in binary.
TEST_P(DiscreteTfExact, MatchesTheDifferenceEquation) {
  const auto& c = GetParam();
  EXPECT_EQ(tf_response(c.num, c.den, c.u), c.expected);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, DiscreteTfExact,
    ::testing::Values(
        // 0.5 z^-1 / (1 - 0.5 z^-1): unit step gives 1 - 0.5^k
        ExactCase{"first order step", {0, 0.5}, {1, -0.5}, {1, 1, 1, 1, 1},
                  {0, 0.5, 0.75, 0.875, 0.9375}},
        // the same system written with a0 = 2 is normalised
        ExactCase{"a0 = 2 normalised", {0, 1}, {2, -1}, {1, 1, 1, 1, 1},
                  {0, 0.5, 0.75, 0.875, 0.9375}},
        ExactCase{"pure gain", {3}, {1}, {1, -2, 0.5}, {3, -6, 1.5}},
        ExactCase{"gain over a0", {3}, {4}, {1, -2}, {0.75, -1.5}},
        // FIR u(k) + 2 u(k-1) + u(k-2): the numerator longer than the denominator
        ExactCase{"FIR", {1, 2, 1}, {1}, {1, 0, 0, 0, 5}, {1, 2, 1, 0, 5}},
        // integrator 1 / (1 - z^-1): running sum, feedthrough
        ExactCase{"accumulator", {1}, {1, -1}, {1, 2, 3, -6}, {1, 3, 6, 0}}),
    [](const auto& info) { return orvel_test::test_name(info.param.label); });

TEST(DiscreteTf, FirstOrderStepFollowsTheClosedForm) {
  // (1 - p) z^-1 / (1 - p z^-1), p = 0.9: y(k) = 1 - p^k
  const double p = 0.9;
  const auto y = tf_response({0, 1 - p}, {1, -p}, std::vector<double>(60, 1.0));
  for (int k = 0; k < 60; ++k) EXPECT_NEAR(y[k], 1 - std::pow(p, k), 1e-13) << "k " << k;
}

TEST(DiscreteTf, SecondOrderImpulseFollowsTheClosedForm) {
  // 1 / (1 - 2 r cos w z^-1 + r^2 z^-2): h(k) = r^k sin((k+1) w) / sin w
  const double r = 0.9, w = 0.3;
  std::vector<double> u(80, 0.0);
  u[0] = 1;
  // a0 = 4 scales every coefficient: the response is the same
  const auto y = tf_response({4}, {4, -8 * r * std::cos(w), 4 * r * r}, u);
  for (int k = 0; k < 80; ++k)
    EXPECT_NEAR(y[k], std::pow(r, k) * std::sin((k + 1) * w) / std::sin(w), 1e-12) << "k " << k;
}

TEST(DiscreteTf, UpdateUsesTheInputOfTheOutputCall) {
  // A writer later in the table changes the input between the two passes:
  // the state must advance with the value the output was computed from.
  // (0.5 + z^-1) / (1 - z^-1): y = 0.5 u + s, s <- u + y.
  BlockUnderTest b({0}, {0}, {0.5, 1, 1, -1}, {2, 2});
  orvel_test::init_ok(discrete_tf, b);
  b.input(0) = 1;
  discrete_tf(FLAG_OUTPUT, b.record());
  discrete_tf(FLAG_OUTPUT, b.record());  // a repeated output call changes nothing
  EXPECT_EQ(b.output(0), 0.5);
  b.input(0) = 100;
  discrete_tf(FLAG_UPDATE, b.record());  // s = 1 + 0.5, from the held input
  b.input(0) = 0;
  discrete_tf(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), 1.5);
  discrete_tf(FLAG_END, b.record());
}

TEST(DiscreteTf, WithoutB0TheUpdateReadsTheInputAsThePeriodLeftIt) {
  // z^-1 / (1 - z^-1): the output does not read the input, so its writer may
  // run after the block; the state takes the value written in the period.
  BlockUnderTest b({0}, {0}, {0, 1, 1, -1}, {2, 2});
  orvel_test::init_ok(discrete_tf, b);
  std::vector<double> y;
  for (double u : {3.0, 5.0, -1.0}) {
    discrete_tf(FLAG_OUTPUT, b.record());
    y.push_back(b.output(0));
    b.input(0) = u;
    discrete_tf(FLAG_UPDATE, b.record());
  }
  EXPECT_EQ(y, (std::vector<double>{0, 3, 8}));
  discrete_tf(FLAG_END, b.record());
}

TEST(DiscreteTf, LiveChangeOfA0TakesEffectAtTheNextPeriod) {
  BlockUnderTest b({1}, {0}, {2, 1}, {1, 1});
  orvel_test::init_ok(discrete_tf, b);
  EXPECT_EQ(orvel_test::period(discrete_tf, b, {1}), std::vector<double>{2});
  b.real_par(1) = 4;
  EXPECT_EQ(orvel_test::period(discrete_tf, b, {1}), std::vector<double>{0.5});
  discrete_tf(FLAG_END, b.record());
}

}  // namespace
