/*
 * Checks ramp, which holds an initial value until the start time and then adds slope times the
 * time elapsed since. The output depends on the current model time and not on the number of calls,
 * so each case needs a single output call after init.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "blocks.h"
#include "fake_services.hpp"
#include "init_refusal.hpp"

namespace {

using orvel_test::BlockUnderTest;

struct RampCase { double slope, start, initial, t, expected; };

// For slope 2, start 1, initial 0.5, time 3 gives 0.5 + 2 * (3 - 1) = 4.5. A start of -2 means two
// seconds have already passed at time 0, hence 3 * 2 = 6.
TEST(Ramp, HoldsTheInitialValueThenRisesWithTheSlope) {
  const RampCase cases[] = {
      {2, 1, 0.5, 0, 0.5},   {2, 1, 0.5, 0.75, 0.5}, {2, 1, 0.5, 1, 0.5},
      {2, 1, 0.5, 1.25, 1},  {2, 1, 0.5, 3, 4.5},    {-0.5, 0, 1, 4, -1},
      {3, -2, 0, 0, 6} /* started before the run */};
  for (const auto& c : cases) {
    BlockUnderTest b({}, {0}, {c.slope, c.start, c.initial});
    // Init runs at time 0 and the time moves afterwards, as it does in a run.
    orvel_test::set_run_time(0);
    orvel_test::init_accepted(ramp, b);
    orvel_test::set_run_time(c.t);
    ramp(FLAG_OUTPUT, b.record());
    EXPECT_EQ(b.output(0), c.expected) << "slope " << c.slope << " start " << c.start << " T " << c.t;
  }
  orvel_test::set_run_time(0);
}

TEST(Ramp, RefusesBadParameters) {
  orvel_test::expect_refusals(ramp, "ramp", {
      {"four parameters", {}, {0}, {1, 0, 0, 0}, {}, "", "expects 3 real parameters, the model gives 4"},
      {"an integer", {}, {0}, {1, 0, 0}, {1}, "", "expects 0 integer parameters, the model gives 1"},
      {"NaN slope", {}, {0}, {NAN, 0, 0}, {}, "", "parameter slope (realPar[0])"},
      {"infinite start", {}, {0}, {1, INFINITY, 0}, {}, "", "parameter start (realPar[1])"},
      {"NaN initial", {}, {0}, {1, 0, NAN}, {}, "", "parameter initial (realPar[2])"}});
}

}  // namespace
