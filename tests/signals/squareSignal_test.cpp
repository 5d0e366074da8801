/*
 * Checks squareSignal, which derives a pulse wave from the model time alone: zero before the
 * delay, then amplitude plus bias for the first part of each period and the bias for the rest. The
 * table drives the output phase at chosen times, and a last test covers the other flags.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "blocks.h"
#include "block_under_test.hpp"
#include "fake_services.hpp"
#include "protocol_checks.hpp"

namespace {

using orvel_test::BlockUnderTest;

// One sample of the wave; width is in these cases a length of time that also equals the fraction
// of the period, as the valid periods are 1. At t 1.9 with delay 0.5, 1.4 has elapsed, the phase
// is 0.4, past the width 0.25, so the bias 1 is expected.
struct WaveCase {
  const char* name;
  double amp, period, width, bias, delay, t, expected;
};
void PrintTo(const WaveCase& c, std::ostream* os) { *os << c.name; }
class SquareSignalTest : public ::testing::TestWithParam<WaveCase> {};

TEST_P(SquareSignalTest, OutputAtTime) {
  const auto c = GetParam();
  BlockUnderTest b({}, {-99}, {c.amp, c.period, c.width, c.bias, c.delay});
  // The block has no inputs; time reaches it through this shared setting, which must be in place
  // before the call.
  orvel_test::set_run_time(c.t);
  squareSignal(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), c.expected);
}

// Amp 2, Period 1, Width 0.25, Bias 1, Delay 0.5 unless the case says otherwise.
INSTANTIATE_TEST_SUITE_P(
    Cases, SquareSignalTest,
    ::testing::Values(
        WaveCase{"before_delay_is_zero_not_bias", 2, 1, 0.25, 1, 0.5, 0.4, 0},
        WaveCase{"at_delay_high", 2, 1, 0.25, 1, 0.5, 0.5, 3},
        WaveCase{"inside_width_high", 2, 1, 0.25, 1, 0.5, 0.7, 3},
        WaveCase{"after_width_bias", 2, 1, 0.25, 1, 0.5, 0.8, 1},
        WaveCase{"second_period_high", 2, 1, 0.25, 1, 0.5, 1.5, 3},
        WaveCase{"second_period_low", 2, 1, 0.25, 1, 0.5, 1.9, 1},
        WaveCase{"zero_period_falls_back_to_bias", 2, 0, 0.25, 1, 0.5, 0.7, 1},
        WaveCase{"negative_period_falls_back_to_bias", 2, -1, 0.25, 1, 0.5, 0.7, 1},
        WaveCase{"bad_period_still_zero_before_delay", 2, 0, 0.25, 1, 0.5, 0.4, 0},
        // More periods than a 32-bit count holds: still the phase within the period.
        WaveCase{"beyond_32_bit_period_count_high", 2, 1, 0.25, 1, 0, 3e9 + 0.125, 3},
        WaveCase{"beyond_32_bit_period_count_low", 2, 1, 0.25, 1, 0, 3e9 + 0.5, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SquareSignal, InitAndEndWriteZeroAndUpdateIsIgnored) {
  // At 0.7 the wave would be high (3), so a 0 from init or end cannot come from evaluating the
  // wave.
  orvel_test::set_run_time(0.7);
  for (int flag : {FLAG_INIT, FLAG_END}) {
    BlockUnderTest b({}, {5}, {2, 1, 0.25, 1, 0.5});
    squareSignal(flag, b.record());
    EXPECT_EQ(b.output(0), 0) << "flag " << flag;
  }
  BlockUnderTest b({}, {5}, {2, 1, 0.25, 1, 0.5});
  orvel_test::expect_flags_ignored(squareSignal, b, {FLAG_UPDATE, 0, 5, -1});
}

}  // namespace
