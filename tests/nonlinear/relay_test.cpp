/*
 * Steps relay through input sequences and checks that it switches on at or above on_point, off at
 * or below off_point, and holds its state in between. That held state makes every expected value
 * depend on the inputs before it. A second test lists the parameters init must refuse.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "blocks.h"
#include "init_refusal.hpp"

namespace {

using orvel_test::BlockUnderTest;

struct RelayCase { double on_point, off_point; int initial; std::vector<double> u, expected; };

TEST(Relay, HysteresisOnARisingAndAFallingRamp) {
  // In the third case both points are 0, so an input of 0 meets both conditions and the on
  // condition has to win; -0.0 equals 0 and switches on too.
  const RelayCase cases[] = {
      // rising from -2 to 1.5: on once 1 is reached; falling back: off once -1 is reached
      {1, -1, 0, {-2, -1, 0, 0.5, 1, 1.5, 1, 0, -0.5, -1, -2, 0, 0.99},
                 {-5, -5, -5, -5, 5, 5, 5, 5, 5, -5, -5, -5, -5}},
      {1, -1, 1, {0, -0.99, -1, 0.5}, {5, 5, -5, -5}} /* starts on */,
      {0, 0, 0, {-0.1, 0, -0.0, -1e-300, 2}, {-5, 5, 5, -5, 5}} /* one threshold: on at 0 */,
      {1, -1, 0, {2, NAN, -2, NAN}, {5, 5, -5, -5}} /* NaN keeps the state */};
  for (const auto& c : cases) {
    BlockUnderTest b({0}, {99}, {c.on_point, c.off_point, 5, -5}, {c.initial});
    orvel_test::init_accepted(relay, b);
    // Init writes the output for the initial state, before any input is looked at.
    EXPECT_EQ(b.output(0), c.initial == 1 ? 5 : -5);
    for (std::size_t k = 0; k < c.u.size(); ++k) {
      b.input(0) = c.u[k];
      relay(FLAG_OUTPUT, b.record());
      EXPECT_EQ(b.output(0), c.expected[k]) << "points " << c.on_point << ", " << c.off_point << " at k = " << k;
    }
    relay(FLAG_END, b.record());
  }
}

TEST(Relay, RefusesBadParameters) {
  // Equal points are allowed, as the one-threshold case shows; only on_point below off_point is
  // refused.
  orvel_test::expect_refusals(relay, "relay", {
      {"on below off", {0}, {0}, {-1, 1, 1, 0}, {0}, "", "parameter on_point (realPar[0]) = -1 is below off_point (realPar[1]) = 1"},
      {"NaN on point", {0}, {0}, {NAN, 1, 1, 0}, {0}, "", "parameter on_point (realPar[0]) is NaN"},
      {"NaN off point", {0}, {0}, {1, NAN, 1, 0}, {0}, "", "parameter off_point (realPar[1]) is NaN"},
      {"infinite on value", {0}, {0}, {1, 0, INFINITY, 0}, {0}, "", "parameter on_value (realPar[2])"},
      {"NaN off value", {0}, {0}, {1, 0, 1, NAN}, {0}, "", "parameter off_value (realPar[3])"},
      {"initial 2", {0}, {0}, {1, 0, 1, 0}, {2}, "", "parameter initial (intPar[0]) is 2"},
      {"no initial", {0}, {0}, {1, 0, 1, 0}, {}, "", "expects 1 integer parameter, the model gives 0"}});
}

}  // namespace
