/*
 * Drives pmsm_align through its start-up and checks where the angle comes from: the Hall sector at
 * first, the encoder once the index count has changed. The state in intPar[0] moves from 1 to 2 to
 * 3 over successive calls, so the order of calls inside a test matters. Each test starts from a
 * fresh record, changes inputs or parameters between calls and reads back state and angle.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "blocks.h"
#include "block_under_test.hpp"
#include "protocol_checks.hpp"

namespace {

using orvel_test::BlockUnderTest;

// Inputs: pos_hall, pos_enc, pos_indx, indx_cnt, align_reset.
// realPar: hall_offset, encoder_res, angle_offset; intPar: state, last count.
struct Align : ::testing::Test {
  // State 2 and output -7 differ from what FLAG_INIT must leave, so an init that wrote nothing
  // would be noticed.
  BlockUnderTest b{{1, 0, 0, 0, 0}, {-7}, {0, 4000, 0}, {2, 0}};
  void call(int flag) { pmsm_align(flag, b.record()); }
  int state() { return b.int_par(0); }
};

constexpr double kHallSector1 = 1.0466666666666666;  // 3.14 * 1 / 3, not pi / 3

TEST_F(Align, InitResetsToStateOneWithTheHallAngle) {
  call(FLAG_INIT);
  EXPECT_EQ(state(), 1);
  EXPECT_EQ(b.output(0), kHallSector1);
}

TEST_F(Align, IndexPulseAfterTwoCallsSwitchesToTheEncoderInTheSameCall) {
  call(FLAG_INIT);
  call(FLAG_OUTPUT);
  EXPECT_EQ(state(), 2);
  EXPECT_EQ(b.output(0), kHallSector1);

  b.input(1) = 1500;  // pos_enc
  b.input(2) = 500;   // pos_indx: a quarter of encoder_res apart
  b.input(3) = 1;     // indx_cnt changes
  call(FLAG_OUTPUT);
  EXPECT_EQ(state(), 3);
  EXPECT_EQ(b.int_par(1), 1);
  // The encoder is 1500 - 500 = 1000 counts past the index, 1000 / 4000 of a turn, which is pi /
  // 2.
  EXPECT_EQ(b.output(0), 1.5707963267948966);

  b.input(3) = 2;  // further pulses keep the encoder angle
  b.real_par(2) = 0.25;
  call(FLAG_OUTPUT);
  EXPECT_EQ(state(), 3);
  EXPECT_EQ(b.output(0), 1.5707963267948966 + 0.25);
}

TEST_F(Align, IndexChangeDuringTheFirstCallsDoesNotAlign) {
  call(FLAG_INIT);   // state 1
  b.input(3) = 5;
  call(FLAG_OUTPUT);  // 1 -> 2 even though the count changed
  EXPECT_EQ(state(), 2);
  // The call before stored 5 as the last count while moving to state 2, so this one compares 5
  // with 5.
  call(FLAG_OUTPUT);  // unchanged count: stays on the Hall angle
  EXPECT_EQ(state(), 2);
  EXPECT_EQ(b.output(0), kHallSector1);
}

TEST_F(Align, ResetReturnsToTheHallAngleAndCountsOnInTheSameCall) {
  call(FLAG_INIT);
  call(FLAG_OUTPUT);
  b.input(3) = 1;
  call(FLAG_OUTPUT);
  ASSERT_EQ(state(), 3);
  b.input(4) = 1.0;
  call(FLAG_OUTPUT);
  EXPECT_EQ(state(), 1);
  EXPECT_EQ(b.output(0), kHallSector1);
  b.input(4) = 0.5;  // only exactly 1.0 resets
  call(FLAG_OUTPUT);
  EXPECT_EQ(state(), 2);
}

TEST_F(Align, NaNCountAlwaysCountsAsAChange) {
  call(FLAG_INIT);
  call(FLAG_OUTPUT);
  // NaN compares unequal to every number, so the change test succeeds whatever count is stored.
  b.input(3) = std::numeric_limits<double>::quiet_NaN();
  call(FLAG_OUTPUT);
  EXPECT_EQ(state(), 3);
  EXPECT_EQ(b.int_par(1), INT32_MIN) << "stored count of a NaN";
}

TEST_F(Align, FractionalCountIsStoredTruncatedSoItKeepsChanging) {
  call(FLAG_INIT);
  call(FLAG_OUTPUT);
  b.input(3) = 2.5;
  call(FLAG_OUTPUT);
  // The stored count is an int: 2.5 becomes 2, and 2.5 still differs from 2 at the next
  // comparison.
  EXPECT_EQ(b.int_par(1), 2);
  EXPECT_EQ(state(), 3);
}

TEST_F(Align, EndWritesTheAngleWithoutChangingState) {
  call(FLAG_INIT);
  b.input(0) = 4;
  b.real_par(0) = 0.5;
  call(FLAG_END);
  EXPECT_EQ(state(), 1);
  EXPECT_EQ(b.output(0), (3.14 * 4.5) / 3.0);
}

TEST_F(Align, ZeroEncoderResolutionGivesIEEEResults) {
  b.real_par(1) = 0;
  // Setting state 3 by hand selects the encoder formula without the start-up calls; 10 / 0 then
  // gives infinity and 0 / 0 gives NaN.
  b.int_par(0) = 3;
  b.input(1) = 10;
  call(FLAG_END);
  EXPECT_EQ(b.output(0), INFINITY);
  b.input(1) = 0;
  call(FLAG_END);
  EXPECT_TRUE(std::isnan(b.output(0)));
}

TEST_F(Align, UpdateAndUnknownFlagsLeaveEverything) {
  orvel_test::expect_flags_ignored(pmsm_align, b, {FLAG_UPDATE, 0, 5, -1});
}

}  // namespace
