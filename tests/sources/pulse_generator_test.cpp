/*
 * Checks pulse_generator, which counts output calls instead of reading the time, so its edges fall
 * on whole periods. Each case runs init, a series of output calls and end, and a second test lists
 * the parameters init must refuse.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "blocks.h"
#include "init_refusal.hpp"

namespace {

using orvel_test::BlockUnderTest;

struct PulseCase { int period, width, delay; std::vector<double> expected; };

TEST(PulseGenerator, EdgesFallOnExactPeriodCounts) {
  // After the delay the output is high while (k - delay) modulo period is below width. For period
  // 5, width 2, delay 3 that is k = 3, 4, 8, 9 and 13.
  const PulseCase cases[] = {
      {5, 2, 3, {0, 0, 0, 2, 2, 0, 0, 0, 2, 2, 0, 0, 0, 2}},
      {3, 1, 0, {2, 0, 0, 2, 0, 0, 2}},
      {4, 0, 1, {0, 0, 0, 0, 0, 0}} /* width 0: never high */,
      {2, 2, 2, {0, 0, 2, 2, 2, 2}} /* width = period: high after the delay */,
      {1, 1, 0, {2, 2, 2}}};
  for (const auto& c : cases) {
    BlockUnderTest b({}, {9}, {2}, {c.period, c.width, c.delay});
    orvel_test::init_accepted(pulse_generator, b);
    // This holds even with delay 0, where the first output call is already high.
    EXPECT_EQ(b.output(0), 0) << "init writes the low level";
    for (std::size_t k = 0; k < c.expected.size(); ++k) {
      pulse_generator(FLAG_OUTPUT, b.record());
      EXPECT_EQ(b.output(0), c.expected[k]) << "period " << c.period << " width " << c.width
                                            << " delay " << c.delay << " at k = " << k;
    }
    pulse_generator(FLAG_END, b.record());
  }
}

TEST(PulseGenerator, RefusesBadParameters) {
  // Width may equal the period, so 6 is the first refused value for period 5.
  orvel_test::expect_refusals(pulse_generator, "pulse_generator", {
      {"two integers", {}, {0}, {1}, {5, 2}, "", "expects 3 integer parameters, the model gives 2"},
      {"no amplitude", {}, {0}, {}, {5, 2, 0}, "", "expects 1 real parameter, the model gives 0"},
      {"NaN amplitude", {}, {0}, {NAN}, {5, 2, 0}, "", "parameter amplitude (realPar[0])"},
      {"period 0", {}, {0}, {1}, {0, 0, 0}, "", "parameter period (intPar[0]) is 0"},
      {"negative width", {}, {0}, {1}, {5, -1, 0}, "", "parameter width (intPar[1]) is -1"},
      {"width above period", {}, {0}, {1}, {5, 6, 0}, "", "parameter width (intPar[1]) is 6"},
      {"negative delay", {}, {0}, {1}, {5, 2, -1}, "", "parameter delay (intPar[2]) is -1"}});
}

}  // namespace
