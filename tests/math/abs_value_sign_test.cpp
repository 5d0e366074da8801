// abs_value and sign: one output per input.
#include <gtest/gtest.h>

#include <cmath>

#include "blocks.h"
#include "init_refusal.hpp"

namespace {

using orvel_test::BlockUnderTest;

// NaN never equals itself, so it needs its own test, and == cannot tell 0.0 from -0.0. The sign
// bit is therefore compared as well, for NaN too: abs_value must clear it even there.
void expect_bits(double got, double expected, int i) {
  if (std::isnan(expected)) EXPECT_TRUE(std::isnan(got)) << "input " << i;
  else EXPECT_EQ(got, expected) << "input " << i;
  EXPECT_EQ(std::signbit(got), std::signbit(expected)) << "sign of input " << i;
}

TEST(AbsValue, ClearsTheSignOfEveryInput) {
  const std::vector<double> u = {-3, 2.5, -0.0, -INFINITY, -NAN};
  const std::vector<double> expected = {3, 2.5, 0.0, INFINITY, NAN};
  BlockUnderTest b(u, std::vector<double>(u.size(), 9));
  orvel_test::init_accepted(abs_value, b);
  // Marks the outputs again after init, so that a 9 left over shows an input the output call
  // skipped.
  for (std::size_t i = 0; i < u.size(); ++i) b.output(i) = 9;
  abs_value(FLAG_OUTPUT, b.record());
  for (std::size_t i = 0; i < u.size(); ++i) expect_bits(b.output(i), expected[i], i);
}

TEST(Sign, OneMinusOneOrZeroNaNStays) {
  // 1e-320 is subnormal but still positive, so it must give 1; treating it as zero would give 0.
  // Negative zero must come out as positive zero.
  const std::vector<double> u = {2.5, -0.1, 0.0, -0.0, NAN, INFINITY, -INFINITY, 1e-320};
  const std::vector<double> expected = {1, -1, 0.0, 0.0, NAN, 1, -1, 1};
  BlockUnderTest b(u, std::vector<double>(u.size(), 9));
  orvel_test::init_accepted(sign, b);
  sign(FLAG_OUTPUT, b.record());
  for (std::size_t i = 0; i < u.size(); ++i) expect_bits(b.output(i), expected[i], i);
}

TEST(AbsValueAndSign, RefuseAnOutputCountUnlikeTheInputs) {
  using Named = std::pair<orvel_test::Dispatcher, const char*>;
  // Both blocks share the same rules, so one table serves them, with the type name passed along.
  for (auto [block, type] : {Named{abs_value, "abs_value"}, Named{sign, "sign"}}) {
    orvel_test::expect_refusals(block, type, {
        {"fewer outputs", {1, 2}, {0}, {}, {}, "", "as many outputs as inputs"},
        {"no input", {}, {}, {}, {}, "", "at least one"},
        {"a parameter", {1}, {0}, {2}, {}, "", "expects 0 real parameters"}});
  }
}

}  // namespace
