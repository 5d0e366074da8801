/*
 * Checks sum and product, whose string parameter gives one operator per input, applied from left
 * to right. A shared runner takes each case through init, output and end on its own block. The
 * refusal tables cover lists of the wrong length, foreign characters and wrong port counts.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "blocks.h"
#include "init_refusal.hpp"

namespace {

using orvel_test::BlockUnderTest;

struct ListCase { std::string ops; std::vector<double> u; double expected; };

void expect_cases(orvel_test::Dispatcher block, const std::vector<ListCase>& cases) {
  for (const auto& c : cases) {
    BlockUnderTest b(c.u, {99}, {}, {}, c.ops);
    orvel_test::init_accepted(block, b);
    // Init may have touched the output, so it is preset again and the check depends on the output
    // call alone.
    b.output(0) = 99;
    block(FLAG_OUTPUT, b.record());
    if (std::isnan(c.expected)) EXPECT_TRUE(std::isnan(b.output(0))) << '"' << c.ops << '"';
    else EXPECT_EQ(b.output(0), c.expected) << '"' << c.ops << '"';
    block(FLAG_END, b.record());
  }
}

TEST(Sum, AddsAndSubtractsAsTheSignListSays) {
  // The first case is 1 - 2 + 3.5 = 2.5. In the last, 1e16 + 1 - 1e16 leaves 0 and the final 1
  // survives; adding the positive terms first would give 0.
  expect_cases(sum, {{"+-+", {1, 2, 3.5}, 2.5},
                     {"-", {4}, -4},
                     {"--", {1, 2}, -3},
                     {"", {1, 2, 3}, 6} /* no list: all added */,
                     {"+", {-0.0}, -0.0},
                     {"-+", {INFINITY, INFINITY}, NAN},
                     {"++-+", {1e16, 1, 1e16, 1}, 1} /* left to right: 1e16 + 1 rounds to 1e16 */});
}

TEST(Sum, RefusesBadSignLists) {
  orvel_test::expect_refusals(sum, "sum", {
      {"too few signs", {1, 2, 3}, {0}, {}, {}, "+-", "parameter signs (str) \"+-\" has 2 signs for 3 inputs"},
      {"not a sign", {1, 2, 3}, {0}, {}, {}, "+*+", "may hold only '+' and '-'"},
      {"no input", {}, {0}, {}, {}, "", "expects at least 1 input and 1 output, the model gives 0 and 1"},
      {"two outputs", {1}, {0, 0}, {}, {}, "", "the model gives 1 and 2"},
      {"a parameter", {1}, {0}, {1}, {}, "", "expects 0 real parameters, the model gives 1"}});
}

TEST(Product, MultipliesAndDividesAsTheOperatorListSays) {
  // A leading '/' takes the reciprocal: "//" on 2 and 4 is 1 / 2 / 4 = 0.125. Division by zero
  // follows IEEE rules, so 1 / 0 * 5 is infinity, 0 / 0 is NaN and 1 / -0.0 is negative infinity.
  expect_cases(product, {{"**/", {2, 3, 4}, 1.5},
                         {"/", {4}, 0.25},
                         {"", {2, 3, 4}, 24} /* no list: all multiplied */,
                         {"/*", {0, 5}, INFINITY},
                         {"*/", {-1, 0}, -INFINITY},
                         {"*/", {0, 0}, NAN},
                         {"//", {2, 4}, 0.125},
                         {"*/*/", {2, 4, 3, 6}, 0.25} /* past the unrolled lengths */,
                         {"/", {-0.0}, -INFINITY}});
}

TEST(Product, RefusesBadOperatorLists) {
  orvel_test::expect_refusals(product, "product", {
      {"too many operators", {1, 2}, {0}, {}, {}, "**/", "parameter operators (str) \"**/\" has 3 operators for 2 inputs"},
      {"not an operator", {1, 2}, {0}, {}, {}, "*+", "may hold only '*' and '/'"},
      {"no input", {}, {0}, {}, {}, "", "expects at least 1 input and 1 output"}});
}

}  // namespace
