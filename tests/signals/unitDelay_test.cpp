/*
 * Checks that unitDelay outputs the input of the previous period, held in realPar[0].
 */
#include <gtest/gtest.h>

#include <vector>

#include "blocks.h"
#include "block_under_test.hpp"
#include "protocol_checks.hpp"

namespace {

using orvel_test::BlockUnderTest;

TEST(UnitDelay, OutputBeforeUpdateSeesThePreviousInput) {
  BlockUnderTest b({0}, {0}, {7});
  unitDelay(FLAG_INIT, b.record());
  EXPECT_EQ(b.output(0), 0) << "init publishes nothing";
  std::vector<double> seen;
  for (double u : {1.0, 2.0, 3.0}) {
    b.input(0) = u;
    unitDelay(FLAG_OUTPUT, b.record());
    seen.push_back(b.output(0));
    // Update stores the input only after output has published the old value; swapped, the delay
    // would vanish.
    unitDelay(FLAG_UPDATE, b.record());
  }
  // The 7 is the initial stored value; the last input, 3, is still waiting in the parameter.
  EXPECT_EQ(seen, (std::vector<double>{7, 1, 2}));
  EXPECT_EQ(b.real_par(0), 3);
}

TEST(UnitDelay, EndAndUnknownFlagsChangeNothing) {
  BlockUnderTest b({4}, {9}, {7});
  orvel_test::expect_flags_ignored(unitDelay, b, {FLAG_END, 0, 5, -1});
}

}  // namespace
