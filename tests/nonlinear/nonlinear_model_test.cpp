// The nonlinear blocks in a model program: a hand-written module laid out as
// the generator writes one, run by the main program over one and a half
// cycles of a sine wave; its recording checked against values worked out
// by hand from the block descriptions; and refused limits ending it at init.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>
#include <numbers>

#include "model_run.hpp"

namespace {

// The module written by hand and, where the build has the generator, the
// same model generated from its diagram: both must record the same values.
const std::vector<std::string> kPrograms = {
    NONLINEAR_MODEL_PATH,
#ifdef NONLINEAR_GENERATED_PATH
    NONLINEAR_GENERATED_PATH,
#endif
};

class NonlinearModelProgram : public ::testing::TestWithParam<std::string> {};

TEST_P(NonlinearModelProgram, RecordedSignalsFollowTheBlockDescriptions) {
  auto run = orvel_test::run_model_program(GetParam(), {"-f", "0.003"});
  ASSERT_EQ(run.result.exit_status, 0) << run.result.err;
  const auto rows = run.rows("nonlinear");
  ASSERT_GE(rows.size(), 15u);
  // u_k = 2 sin(k pi / 5): 0, 1.18, 1.90, 1.90, 1.18, 0, -1.18, -1.90, ...
  // The relay by hand for k = 0..14: on at 1.18, off at -1.18, on again at 1.18.
  const double relay[] = {0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1};
  // The stateful blocks are followed step by step from their descriptions.
  double limited = 0, held = 0;
  bool on = false;
  for (std::size_t k = 0; k < 15; ++k) {
    SCOPED_TRACE(k);
    ASSERT_EQ(rows[k].size(), 9u);
    const double* y = rows[k].data() + 1;
    const double u = y[0];
    EXPECT_NEAR(u, 2 * std::sin(k * std::numbers::pi / 5), 1e-14);
    EXPECT_EQ(y[1], std::fmin(std::fmax(u, -1.0), 1.0));                    // saturation
    EXPECT_EQ(y[2], u > 0.5 ? u - 0.5 : u < -0.5 ? u + 0.5 : 0.0);           // dead zone
    limited += std::fmin(std::fmax(u - limited, -0.5), 0.5);
    EXPECT_EQ(y[3], limited);                                                // rate limiter
    if (u >= 1) on = true;
    else if (u <= -1) on = false;
    EXPECT_EQ(y[4], on ? 1 : 0);                                             // relay
    EXPECT_EQ(y[4], relay[k]);
    EXPECT_EQ(y[5], 0.5 * std::round(2 * u));                                // quantizer
    if (u - 0.5 > held) held = u - 0.5;
    else if (u + 0.5 < held) held = u + 0.5;
    EXPECT_EQ(y[6], held);                                                   // backlash
    EXPECT_EQ(y[7], u > 0 ? 0.1 + 2 * u : u < 0 ? 2 * u - 0.1 : 0.0);        // friction
  }
  EXPECT_EQ(rows[3][4], 1.5) << "the limiter climbs 0.5 per period";
  EXPECT_EQ(rows[2][6], 0.5 * 4) << "2 sin(2 pi / 5) = 1.90 quantizes to 2";
}

INSTANTIATE_TEST_SUITE_P(Programs, NonlinearModelProgram, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return info.index == 0 ? "HandWritten" : "Generated"; });

TEST(NonlinearModel, CrossedLimitsEndTheProgramAtInit) {
  auto run = orvel_test::run_model_program(REFUSED_SATURATION_PATH, {"-f", "1"});
  EXPECT_EQ(run.result.exit_status, 1);
  EXPECT_EQ(run.result.err,
            "saturation: parameter lower (realPar[0]) = 2 is above upper (realPar[1]) = 1\n");
  EXPECT_EQ(run.result.out, "") << "no period and no end pass may run";
}

}  // namespace
