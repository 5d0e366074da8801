/*
 * Checks that getTimer copies the model time to its output in the output phase only. The time is
 * set through the fake services before each call.
 */
#include <gtest/gtest.h>

#include "blocks.h"
#include "block_under_test.hpp"
#include "fake_services.hpp"
#include "protocol_checks.hpp"

namespace {

using orvel_test::BlockUnderTest;

TEST(GetTimer, OutputsTheModelTimeOnlyInTheOutputPhase) {
  BlockUnderTest b({}, {-1});
  orvel_test::set_run_time(0.0006000000000000001);
  orvel_test::expect_flags_ignored(getTimer, b, {FLAG_INIT, FLAG_UPDATE, FLAG_END, 0, 5, -1});
  getTimer(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), 0.0006000000000000001);
  // A second, smaller time shows that the output is read afresh and not accumulated.
  orvel_test::set_run_time(0);
  getTimer(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), 0);
}

}  // namespace
