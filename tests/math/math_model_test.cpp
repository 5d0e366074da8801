// The math blocks in a model program: a hand-written module laid out as the
// generator writes one, run by the main program, its recording checked
// against hand-computed values; and a refused sign list ending it at init.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model_run.hpp"

namespace {

// The module written by hand and, where the build has the generator, the
// same model generated from its diagram: both must record the same values.
const std::vector<std::string> kPrograms = {
    MATH_MODEL_PATH,
#ifdef MATH_GENERATED_PATH
    MATH_GENERATED_PATH,
#endif
};

class MathModelProgram : public ::testing::TestWithParam<std::string> {};

TEST_P(MathModelProgram, RecordedSignalsMatchTheHandComputedValues) {
  auto run = orvel_test::run_model_program(GetParam(), {"-f", "0.002"});
  ASSERT_EQ(run.result.exit_status, 0) << run.result.err;
  const auto rows = run.rows("math");
  ASSERT_GE(rows.size(), 10u);
  for (std::size_t k = 0; k < 10; ++k) {
    SCOPED_TRACE(k);
    ASSERT_EQ(rows[k].size(), 13u);
    const double c = k + 1.0;  // the counter starts at 1
    const double* y = rows[k].data() + 1;
    EXPECT_EQ(y[0], c);
    EXPECT_EQ(y[1], 2 * c);          // matrix gain, first row
    EXPECT_EQ(y[2], -c);             // second row
    EXPECT_EQ(y[3], 4 * c);          // sum +-+
    EXPECT_EQ(y[4], 4);              // product */
    EXPECT_EQ(y[5], c);              // abs
    EXPECT_EQ(y[6], -1);             // sign
    EXPECT_EQ(y[7], 4 * c);          // max
    EXPECT_NEAR(y[8], 2 * std::sqrt(c), 1e-14);  // sqrt
    EXPECT_NEAR(y[9], -0.46364760900080611621, 1e-15);  // atan2(-1, 2)
    EXPECT_EQ(y[10], c * c - 1);     // polynomial
    EXPECT_EQ(y[11], 2 * c);         // scalar gain 0.5
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, MathModelProgram, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return info.index == 0 ? "HandWritten" : "Generated"; });

TEST(MathModel, ARefusedSignListEndsTheProgramAtInit) {
  auto run = orvel_test::run_model_program(REFUSED_SUM_PATH, {"-f", "1"});
  EXPECT_EQ(run.result.exit_status, 1);
  EXPECT_EQ(run.result.err, "sum: parameter signs (str) \"+-\" has 2 signs for 3 inputs\n");
  EXPECT_EQ(run.result.out, "") << "no period and no end pass may run";
}

}  // namespace
