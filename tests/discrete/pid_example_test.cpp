// The worked example of docs/diagrams.md (docs/examples/pid_antiwindup),
// generated and run: the recorded PID commands against a PID written here
// from the block's description and fed the recorded errors, and what the
// example is there to show: clamping keeps the overshoot small where the
// plain PID winds up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "recorded_run.hpp"

namespace {

// Columns: time, reference, x with anti-windup, x without, u with, u without.
enum Column { kTime, kReference, kXClamped, kXPlain, kUClamped, kUPlain, kColumns };

struct Pid {
  double kp = 2, ki = 4, kd = 0.5, tf = 0.05, limit = 1.1, T = 0.01;
  bool clamping;
  double integral = 0, derivative = 0, last_error = 0;

  double step(double e) {
    derivative = (tf * derivative + kd * (e - last_error)) / (tf + T);
    const double v = kp * e + integral + derivative;
    const double y = std::clamp(v, -limit, limit);
    const bool frozen = clamping && ((v > limit && ki * e > 0) || (v < -limit && ki * e < 0));
    if (!frozen) integral += T * ki * e;
    last_error = e;
    return y;
  }
};

class PidExample : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { rows_ = orvel_test::run_and_read(PID_EXAMPLE, "pid_antiwindup", 8.0, kColumns); }
  static orvel_test::Rows rows_;
};
orvel_test::Rows PidExample::rows_;

TEST_F(PidExample, CommandsAreThoseOfTheDescribedPidOnTheRecordedErrors) {
  ASSERT_EQ(rows_.size(), 801u);
  Pid clamped{.clamping = true}, plain{.clamping = false};
  for (const auto& r : rows_) {
    ASSERT_NEAR(r[kUClamped], clamped.step(r[kReference] - r[kXClamped]), 1e-12) << "t = " << r[kTime];
    ASSERT_NEAR(r[kUPlain], plain.step(r[kReference] - r[kXPlain]), 1e-12) << "t = " << r[kTime];
  }
}

TEST_F(PidExample, ClampingKeepsTheOvershootSmallAndLeavesTheLimitEarlier) {
  double peak_clamped = 0, peak_plain = 0, left_clamped = 0, left_plain = 0;
  for (const auto& r : rows_) {
    EXPECT_LE(std::abs(r[kUClamped]), 1.1);
    EXPECT_LE(std::abs(r[kUPlain]), 1.1);
    peak_clamped = std::max(peak_clamped, r[kXClamped]);
    peak_plain = std::max(peak_plain, r[kXPlain]);
    if (r[kUClamped] == 1.1) left_clamped = r[kTime];
    if (r[kUPlain] == 1.1) left_plain = r[kTime];
  }
  EXPECT_GT(peak_plain, 1.2) << "the plain PID winds up";
  EXPECT_LT(peak_clamped, 1.1);
  EXPECT_LT(left_clamped, left_plain - 1.0) << "clamping leaves the limit a second earlier or more";
  EXPECT_NEAR(rows_.back()[kXClamped], 1.0, 1e-3);
  EXPECT_NEAR(rows_.back()[kXPlain], 1.0, 1e-3);
}

}  // namespace
