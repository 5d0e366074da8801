/*
 * Checks that counter steps by one per output call, goes back to 0 after its upper limit, and
 * refuses inconsistent parameters at init.
 */
#include <gtest/gtest.h>

#include "blocks.h"
#include "init_refusal.hpp"

namespace {

using orvel_test::BlockUnderTest;

struct CounterCase { int upper, initial; std::vector<double> expected; };

TEST(Counter, CountsOnePerPeriodAndWrapsAfterUpper) {
  // With upper 3 and initial 2 the cycle has four values, 0 to 3; an upper of 0 leaves only 0.
  const CounterCase cases[] = {{3, 2, {2, 3, 0, 1, 2, 3, 0}},
                               {3, 0, {0, 1, 2, 3, 0}},
                               {0, 0, {0, 0, 0}}};
  for (const auto& c : cases) {
    BlockUnderTest b({}, {9}, {}, {c.upper, c.initial});
    orvel_test::init_accepted(counter, b);
    // Init already writes the initial count, and the first output call writes it again, so
    // counting starts with the second call.
    EXPECT_EQ(b.output(0), c.initial);
    for (std::size_t k = 0; k < c.expected.size(); ++k) {
      counter(FLAG_OUTPUT, b.record());
      EXPECT_EQ(b.output(0), c.expected[k]) << "upper " << c.upper << " at k = " << k;
    }
    counter(FLAG_END, b.record());
  }
}

TEST(Counter, RefusesBadParameters) {
  // Each row gives a name, inputs, outputs, real parameters, integer parameters, text and the
  // expected message.
  orvel_test::expect_refusals(counter, "counter", {
      {"one integer", {}, {0}, {}, {3}, "", "expects 2 integer parameters, the model gives 1"},
      {"negative upper", {}, {0}, {}, {-1, 0}, "", "parameter upper (intPar[0]) is -1"},
      {"initial above upper", {}, {0}, {}, {3, 4}, "", "parameter initial (intPar[1]) is 4"},
      {"negative initial", {}, {0}, {}, {3, -1}, "", "parameter initial (intPar[1]) is -1"}});
}

}  // namespace
