/*
 * Calls the step dispatcher directly, with the model time supplied by set_run_time instead of a
 * running program. Accepted parameters are taken through init, one output pass and end on a fresh
 * block per case; further tests cover refused parameters and flags that must change nothing.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "blocks.h"
#include "fake_services.hpp"
#include "init_refusal.hpp"

namespace {

using orvel_test::BlockUnderTest;

struct StepCase { double time, initial, final, t, expected; };

TEST(Step, InitialBeforeTheStepTimeFinalFromIt) {
  const StepCase cases[] = {
      {0.5, 1, 3, 0, 1},        {0.5, 1, 3, 0.4998, 1}, {0.5, 1, 3, 0.5, 3},
      {0.5, 1, 3, 7, 3},        {0, -2, 4, 0, 4} /* a step at 0 is taken at once */,
      {-INFINITY, 1, 3, 0, 3},  {INFINITY, 1, 3, 1e9, 1} /* never */};
  for (const auto& c : cases) {
    BlockUnderTest b({}, {0}, {c.time, c.initial, c.final});
    orvel_test::set_run_time(0);
    orvel_test::init_accepted(step, b);
    // Init already writes the output, so a step time of 0 or -INFINITY must show the final value
    // before any output pass.
    EXPECT_EQ(b.output(0), c.time <= 0 ? c.final : c.initial) << "value written at init, T = 0";
    orvel_test::set_run_time(c.t);
    step(FLAG_OUTPUT, b.record());
    EXPECT_EQ(b.output(0), c.expected) << "time " << c.time << " at T = " << c.t;
    step(FLAG_END, b.record());
  }
  // The model time is shared by the whole test process, so it is put back for the tests that
  // follow.
  orvel_test::set_run_time(0);
}

TEST(Step, RefusesBadParameters) {
  orvel_test::expect_refusals(step, "step", {
      {"two parameters", {}, {0}, {0.5, 1}, {}, "", "expects 3 real parameters, the model gives 2"},
      {"an input", {0}, {0}, {0.5, 1, 3}, {}, "", "expects 0 inputs and 1 output"},
      {"NaN time", {}, {0}, {NAN, 1, 3}, {}, "", "parameter time (realPar[0]) is NaN"},
      {"infinite initial", {}, {0}, {0, INFINITY, 3}, {}, "", "parameter initial (realPar[1])"},
      {"NaN final", {}, {0}, {0, 1, NAN}, {}, "", "parameter final (realPar[2])"}});
}

TEST(Step, UpdateAndUnknownFlagsAreIgnored) {
  // The output starts at 7, neither the initial nor the final value, so a stray write would show.
  BlockUnderTest b({}, {7}, {0.5, 1, 3});
  orvel_test::expect_flags_ignored(step, b, {FLAG_UPDATE, 0, 5, -1});
}

}  // namespace
