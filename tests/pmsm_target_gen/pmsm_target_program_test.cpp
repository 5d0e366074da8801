// The control-target model program, run as a user runs it.
#include <gtest/gtest.h>

#include "subprocess.hpp"

namespace {

TEST(PmsmTargetProgram, RunsToTheFinalTimeSilentlyAndExitsZero) {
  const auto r = orvel_test::run_program({PMSM_TARGET_PATH, "-f", "0.1"});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

TEST(PmsmTargetProgram, IsBuiltWithTheSharedMainProgram) {
  const auto r = orvel_test::run_program({PMSM_TARGET_PATH, "-V"});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out, "Version 0.9\n");
}

}  // namespace
