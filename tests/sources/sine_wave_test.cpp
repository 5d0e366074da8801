#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "blocks.h"
#include "fake_services.hpp"
#include "init_refusal.hpp"

namespace {

using orvel_test::BlockUnderTest;
constexpr double kPi = std::numbers::pi;

// Periods 0..n-1 of a sine wave with the given parameters.
std::vector<double> run(double amplitude, double frequency, double phase, double bias, int n) {
  BlockUnderTest b({}, {0}, {amplitude, frequency, phase, bias});
  orvel_test::init_accepted(sine_wave, b);
  std::vector<double> y;
  for (int k = 0; k < n; ++k) {
    sine_wave(FLAG_OUTPUT, b.record());
    y.push_back(b.output(0));
  }
  sine_wave(FLAG_END, b.record());
  return y;
}

TEST(SineWave, ValuesAtPeriodCountsFollowTheClosedForm) {
  orvel_test::set_Tsamp(0.001);
  // 50 Hz at 1 ms: 20 periods per cycle; amplitude 2, bias 0.5, phase pi/6.
  const auto y = run(2, 50, kPi / 6, 0.5, 41);
  for (int k = 0; k < 41; ++k)
    EXPECT_NEAR(y[k], 0.5 + 2 * std::sin(2 * kPi * 50 * (k * 0.001) + kPi / 6), 1e-13) << k;
  EXPECT_NEAR(y[0], 1.5, 1e-15);             // 0.5 + 2 sin(pi/6)
  EXPECT_NEAR(y[10], -0.5, 1e-13);           // half a cycle: 0.5 - 2 sin(pi/6)
  EXPECT_NEAR(y[20], 1.5, 1e-13);            // one cycle
  EXPECT_NEAR(y[40], 1.5, 1e-13);            // two cycles
  orvel_test::set_Tsamp(0.0002);
}

TEST(SineWave, QuarterCycleSamplesHitPeakAndZero) {
  orvel_test::set_Tsamp(0.0002);
  const auto y = run(1, 1250, 0, 0, 8);  // 4 periods per cycle
  const double expected[] = {0, 1, 0, -1, 0, 1, 0, -1};
  for (int k = 0; k < 8; ++k) EXPECT_NEAR(y[k], expected[k], 1e-14) << k;  // w is pi/2 to an ulp
  EXPECT_EQ(y[0], 0.0);
}

TEST(SineWave, DoesNotDriftOverMillionsOfPeriods) {
  // After 4,000,000 periods of a 4-period cycle the wave is at a zero
  // crossing again. A time accumulated by adding 0.0002 would be off by
  // about 1e-7 s by then, a phase error near 1e-3 rad.
  orvel_test::set_Tsamp(0.0002);
  BlockUnderTest b({}, {0}, {1, 1250, 0, 0});
  orvel_test::init_accepted(sine_wave, b);
  for (int k = 0; k < 4'000'000; ++k) sine_wave(FLAG_OUTPUT, b.record());
  sine_wave(FLAG_OUTPUT, b.record());
  EXPECT_NEAR(b.output(0), 0, 1e-8);
  sine_wave(FLAG_OUTPUT, b.record());
  EXPECT_NEAR(b.output(0), 1, 1e-12);
  sine_wave(FLAG_END, b.record());
}

TEST(SineWave, InitWritesPeriodZeroAndASecondInitStartsAgain) {
  orvel_test::set_Tsamp(0.0002);
  BlockUnderTest b({}, {0}, {3, 1250, kPi / 2, 1});
  orvel_test::init_accepted(sine_wave, b);
  EXPECT_EQ(b.output(0), 4);
  sine_wave(FLAG_OUTPUT, b.record());
  sine_wave(FLAG_OUTPUT, b.record());
  EXPECT_NEAR(b.output(0), 1, 1e-15);  // cos at a quarter cycle
  orvel_test::init_accepted(sine_wave, b);
  sine_wave(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), 4);
  sine_wave(FLAG_END, b.record());
  sine_wave(FLAG_END, b.record());  // a second end finds nothing to free
}

TEST(SineWave, ParametersChangedWhileRunningActAtTheNextPeriod) {
  orvel_test::set_Tsamp(0.0002);
  BlockUnderTest b({}, {0}, {1, 1250, 0, 0});
  orvel_test::init_accepted(sine_wave, b);
  sine_wave(FLAG_OUTPUT, b.record());  // k = 0
  b.real_par(0) = 3;                   // amplitude
  sine_wave(FLAG_OUTPUT, b.record());  // k = 1, a quarter cycle
  EXPECT_EQ(b.output(0), 3);
  b.real_par(1) = 0;                   // frequency 0: the angle stays at the phase
  b.real_par(3) = -2;                  // bias
  sine_wave(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), -2);
  sine_wave(FLAG_END, b.record());
}

TEST(SineWave, RefusesBadParameters) {
  orvel_test::expect_refusals(sine_wave, "sine_wave", {
      {"three parameters", {}, {0}, {1, 1, 0}, {}, "", "expects 4 real parameters, the model gives 3"},
      {"two outputs", {}, {0, 0}, {1, 1, 0, 0}, {}, "", "expects 0 inputs and 1 output"},
      {"NaN amplitude", {}, {0}, {NAN, 1, 0, 0}, {}, "", "parameter amplitude (realPar[0])"},
      {"infinite frequency", {}, {0}, {1, INFINITY, 0, 0}, {}, "", "parameter frequency (realPar[1])"},
      {"NaN phase", {}, {0}, {1, 1, NAN, 0}, {}, "", "parameter phase (realPar[2])"},
      {"infinite bias", {}, {0}, {1, 1, 0, -INFINITY}, {}, "", "parameter bias (realPar[3])"}});
}

}  // namespace
