// The source blocks in a model program: a hand-written module laid out as
// the generator writes one, run by the main program, its recording checked
// against closed forms; and a refused parameter ending the program at init.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model_run.hpp"

namespace {

// The module written by hand and, where the build has the generator, the
// same model generated from its diagram: both must record the same values.
const std::vector<std::string> kPrograms = {
    SOURCES_MODEL_PATH,
#ifdef SOURCES_GENERATED_PATH
    SOURCES_GENERATED_PATH,
#endif
};

class SourcesModelProgram : public ::testing::TestWithParam<std::string> {};

TEST_P(SourcesModelProgram, RecordedSignalsFollowTheirClosedForms) {
  auto run = orvel_test::run_model_program(GetParam(), {"-f", "0.002"});
  ASSERT_EQ(run.result.exit_status, 0) << run.result.err;
  const auto rows = run.rows("sources");
  ASSERT_GE(rows.size(), 10u);
  const double pulse[] = {0, 0, 3, 0, 0, 0, 3, 0, 0, 0};
  const double sine[] = {0.5, 1.5, 0.5, -0.5};
  for (std::size_t k = 0; k < 10; ++k) {
    SCOPED_TRACE(k);
    ASSERT_EQ(rows[k].size(), 7u);
    const double t = rows[k][0];
    EXPECT_NEAR(t, 0.0002 * k, 1e-15);
    EXPECT_EQ(rows[k][1], t < 0.001 ? -1 : 2);                           // step
    EXPECT_NEAR(rows[k][2], sine[k % 4], 1e-14);                          // sine wave
    EXPECT_EQ(rows[k][3], pulse[k]);                                      // pulse generator
    EXPECT_NEAR(rows[k][4], k < 2 ? 1 : 1 + 10 * (0.0002 * k - 0.0004), 1e-12);  // ramp
    EXPECT_EQ(rows[k][5], t);                                             // clock
    EXPECT_EQ(rows[k][6], (k + 1) % 3);                                   // counter
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, SourcesModelProgram, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return info.index == 0 ? "HandWritten" : "Generated"; });

TEST(SourcesModel, ARefusedParameterEndsTheProgramAtInit) {
  auto run = orvel_test::run_model_program(REFUSED_PULSE_GENERATOR_PATH, {"-f", "1"});
  EXPECT_EQ(run.result.exit_status, 1);
  EXPECT_EQ(run.result.err,
            "pulse_generator: parameter width (intPar[1]) is 5, it must lie in 0..period (4)\n");
  EXPECT_EQ(run.result.out, "") << "no period and no end pass may run";
}

}  // namespace
