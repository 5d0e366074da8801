// math_function and trig_function: a function chosen by name.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "blocks.h"
#include "init_refusal.hpp"

namespace {

using orvel_test::BlockUnderTest;
constexpr double kPi = std::numbers::pi;

// A case that omits tolerance gets 0, which asks for an exact match; a nonzero tolerance allows
// that absolute difference. An expected NaN is met by any NaN.
struct FunctionCase { std::string name; std::vector<double> u; double expected; double tolerance = 0; };

// Takes each case through a block of its own: init, output, check, end. Two inputs get a single
// output; otherwise there are as many outputs as inputs. These are the port counts that the
// refusal messages in the last test ask for.
void expect_cases(orvel_test::Dispatcher block, const std::vector<FunctionCase>& cases) {
  for (const auto& c : cases) {
    BlockUnderTest b(c.u, std::vector<double>(c.u.size() == 2 ? 1 : c.u.size(), 99), {}, {}, c.name);
    orvel_test::init_accepted(block, b);
    // Whatever init left in the output is overwritten, so the checks see only what the FLAG_OUTPUT
    // call wrote.
    b.output(0) = 99;
    block(FLAG_OUTPUT, b.record());
    const std::string what = c.name + "(" + std::to_string(c.u[0]) + (c.u.size() > 1 ? ", " + std::to_string(c.u[1]) : "") + ")";
    // NaN compares unequal to itself, so neither EXPECT_EQ nor EXPECT_NEAR could pass for it.
    if (std::isnan(c.expected)) EXPECT_TRUE(std::isnan(b.output(0))) << what;
    else if (c.tolerance == 0) EXPECT_EQ(b.output(0), c.expected) << what;
    else EXPECT_NEAR(b.output(0), c.expected, c.tolerance) << what;
    block(FLAG_END, b.record());
  }
}

TEST(MathFunction, EachFunctionAndItsDomainEdges) {
  // pow(1, NaN) is 1 and hypot(infinity, NaN) is infinity by the C standard, so a NaN input need
  // not give NaN. Squaring 1e300 would overflow to infinity, so that hypot case passes only if the
  // intermediate overflow is avoided; its tolerance of 1e285 is about 1e-15 of the result.
  expect_cases(math_function, {
      {"sqrt", {2.25}, 1.5},       {"sqrt", {-1}, NAN},        {"sqrt", {-0.0}, -0.0},
      {"exp", {0}, 1},             {"exp", {-INFINITY}, 0},    {"exp", {1}, std::numbers::e, 1e-15},
      {"log", {1}, 0},             {"log", {0}, -INFINITY},    {"log", {-1}, NAN},
      {"log", {std::numbers::e}, 1, 1e-15},
      {"log10", {1000}, 3, 1e-15}, {"log10", {0.01}, -2, 1e-15},
      {"reciprocal", {4}, 0.25},   {"reciprocal", {0}, INFINITY}, {"reciprocal", {-0.0}, -INFINITY},
      {"square", {-3}, 9},         {"square", {NAN}, NAN},
      {"pow", {2, 10}, 1024},      {"pow", {9, 0.5}, 3},       {"pow", {1, NAN}, 1},
      {"pow", {-8, 1.0 / 3}, NAN},
      {"hypot", {3, 4}, 5},        {"hypot", {INFINITY, NAN}, INFINITY}, {"hypot", {1e300, 1e300}, 1e300 * std::numbers::sqrt2, 1e285}});
}

TEST(MathFunction, UnaryFunctionsWorkInputByInput) {
  BlockUnderTest b({4, 9, 0.25}, {0, 0, 0}, {}, {}, "sqrt");
  orvel_test::init_accepted(math_function, b);
  math_function(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), 2);
  EXPECT_EQ(b.output(1), 3);
  EXPECT_EQ(b.output(2), 0.5);
  math_function(FLAG_END, b.record());
}

TEST(TrigFunction, EachFunctionAtKnownAngles) {
  // The sign of a zero first argument picks the side of the cut: atan2(0, -1) is pi, atan2(-0.0,
  // -1) is -pi. e^1000 is beyond the range of double, so sinh gives infinity. The tanh(0.5) value
  // comes from multiplying numerator and denominator by e^0.5.
  expect_cases(trig_function, {
      {"sin", {0}, 0},            {"sin", {kPi / 6}, 0.5, 1e-15}, {"sin", {INFINITY}, NAN},
      {"cos", {0}, 1},            {"cos", {kPi / 3}, 0.5, 1e-15}, {"cos", {kPi}, -1},
      {"tan", {0}, 0},            {"tan", {kPi / 4}, 1, 1e-15},
      {"asin", {1}, kPi / 2},     {"asin", {2}, NAN},       {"asin", {-0.5}, -kPi / 6, 1e-15},
      {"acos", {-1}, kPi},        {"acos", {1}, 0},         {"acos", {1.5}, NAN},
      {"atan", {INFINITY}, kPi / 2}, {"atan", {1}, kPi / 4},
      {"atan2", {0, -1}, kPi},    {"atan2", {-0.0, -1}, -kPi}, {"atan2", {1, 0}, kPi / 2},
      {"atan2", {-2, 2}, -kPi / 4},
      {"sinh", {0}, 0},           {"sinh", {1000}, INFINITY}, {"sinh", {1}, (std::numbers::e - 1 / std::numbers::e) / 2, 1e-15},
      {"cosh", {0}, 1},           {"cosh", {-1}, (std::numbers::e + 1 / std::numbers::e) / 2, 1e-15},
      {"tanh", {INFINITY}, 1},    {"tanh", {0.5}, (std::numbers::e - 1) / (std::numbers::e + 1), 1e-15},
      {"tanh", {NAN}, NAN}});
}

TEST(MathAndTrigFunction, RefuseAnUnknownNameOrTheWrongPorts) {
  // A row holds a label, inputs, outputs, real parameters, integer parameters, the function name
  // and text expected in the message.
  orvel_test::expect_refusals(math_function, "math_function", {
      {"cbrt", {1}, {0}, {}, {}, "cbrt", "parameter function (str) \"cbrt\" is none of sqrt"},
      {"empty", {1}, {0}, {}, {}, "", "parameter function (str) \"\""},
      {"pow of one input", {1}, {0}, {}, {}, "pow", "expects 2 inputs and 1 output, the model gives 1 and 1"},
      {"sqrt short of outputs", {1, 2}, {0}, {}, {}, "sqrt", "as many outputs as inputs"}});
  orvel_test::expect_refusals(trig_function, "trig_function", {
      {"sec", {1}, {0}, {}, {}, "sec", "parameter function (str) \"sec\" is none of sin"},
      {"atan2 with three inputs", {1, 2, 3}, {0}, {}, {}, "atan2", "expects 2 inputs and 1 output"},
      {"an integer", {1}, {0}, {}, {1}, "sin", "expects 0 integer parameters"}});
}

}  // namespace
