/*
 * Checks an encoder block that stores its input and outputs a fixed value until a switch time,
 * then outputs the input minus an offset and the stored value. The run time is set outside the
 * record, before each call.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "blocks.h"
#include "block_under_test.hpp"
#include "fake_services.hpp"
#include "protocol_checks.hpp"

namespace {

using orvel_test::BlockUnderTest;

// realPar: switch time 0.5, output before the switch -1, offset 10, captured 0.
struct InitEnc : ::testing::Test {
  BlockUnderTest b{{0}, {0}, {0.5, -1, 10, 0}};
  void output_at(double t, double u) {
    orvel_test::set_run_time(t);
    b.input(0) = u;
    init_enc(FLAG_OUTPUT, b.record());
  }
};

TEST_F(InitEnc, CapturesUntilTheSwitchTimeInclusiveThenZeroes) {
  output_at(0, 100);
  EXPECT_EQ(b.output(0), -1);
  EXPECT_EQ(b.real_par(3), 100);
  output_at(0.5, 250);  // exactly the switch time still captures
  EXPECT_EQ(b.output(0), -1);
  EXPECT_EQ(b.real_par(3), 250);
  // This is the next double after 0.5, so it pins the switch to a strict comparison.
  output_at(0.5000000000000001, 300);
  EXPECT_EQ(b.output(0), (300 - 10) - 250);
  EXPECT_EQ(b.real_par(3), 250) << "capture stops after the switch";
  output_at(2, 240);
  EXPECT_EQ(b.output(0), -20);
}

TEST_F(InitEnc, OnlyTheOutputPhaseComputes) {
  orvel_test::set_run_time(0);
  orvel_test::expect_flags_ignored(init_enc, b, {FLAG_INIT, FLAG_UPDATE, FLAG_END, 0, 5, -1});
}

}  // namespace
