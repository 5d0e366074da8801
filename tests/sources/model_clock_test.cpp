/*
 * Checks that model_clock outputs the current model time, both at init and in the output phase,
 * and refuses parameters or inputs it does not take.
 */
#include <gtest/gtest.h>

#include "blocks.h"
#include "fake_services.hpp"
#include "init_refusal.hpp"

namespace {

using orvel_test::BlockUnderTest;

TEST(ModelClock, OutputsTheModelTimeOfThePeriod) {
  BlockUnderTest b({}, {9});
  // Init writes the time too, so it must be set before init runs.
  orvel_test::set_run_time(0);
  orvel_test::init_accepted(model_clock, b);
  EXPECT_EQ(b.output(0), 0);
  for (double t : {0.0002, 0.0004, 12.5}) {
    orvel_test::set_run_time(t);
    model_clock(FLAG_OUTPUT, b.record());
    EXPECT_EQ(b.output(0), t);
  }
  // The model time is shared, so it is reset for later tests.
  orvel_test::set_run_time(0);
}

TEST(ModelClock, RefusesParametersAndInputs) {
  orvel_test::expect_refusals(model_clock, "model_clock", {
      {"a real parameter", {}, {0}, {1}, {}, "", "expects 0 real parameters, the model gives 1"},
      {"an input", {1}, {0}, {}, {}, "", "expects 0 inputs and 1 output, the model gives 1 and 1"}});
}

}  // namespace
