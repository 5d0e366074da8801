// Probe blocks and their published globals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "block_under_test.hpp"
#include "../motor_control/motor_control_blocks.hpp"
#include "protocol_checks.hpp"
#include "signal_probes.h"

namespace {

using orvel_test::BlockUnderTest;
using orvel_test::Dispatcher;

// The table entry for one block: global points at the variable the block publishes and
// global_value is what that variable must hold. update_copies is false where the update phase has
// to leave the output alone.
struct ProbeCase {
  std::string name;
  Dispatcher block;
  const double* global;
  double global_value;
  bool update_copies;
};
void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }
class Probe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(Probe, OutputCopiesEveryValue) {
  const auto& c = GetParam();
  // 32768 is one past the largest signed 16-bit integer, so a copy that narrowed the value would
  // show up here.
  for (double v : {2.5, -0.0, std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity(), 32768.0}) {
    BlockUnderTest b({v}, {-777});
    c.block(FLAG_OUTPUT, b.record());
    EXPECT_EQ(b.output(0), v);
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign bit needs its own check.
    EXPECT_EQ(std::signbit(b.output(0)), std::signbit(v));
  }
  // NaN compares unequal even to itself, so it cannot go through the EXPECT_EQ loop above.
  BlockUnderTest b({std::numeric_limits<double>::quiet_NaN()}, {0});
  c.block(FLAG_OUTPUT, b.record());
  EXPECT_TRUE(std::isnan(b.output(0)));
}

TEST_P(Probe, UpdateFollowsTheNewInputExceptForThePotentiometer) {
  const auto& c = GetParam();
  BlockUnderTest b({1.5}, {0});
  c.block(FLAG_OUTPUT, b.record());
  // Changing the input between the two phases tells them apart: 7.25 means update copied, 1.5
  // means the value from the output phase stayed.
  b.input(0) = 7.25;
  c.block(FLAG_UPDATE, b.record());
  EXPECT_EQ(b.output(0), c.update_copies ? 7.25 : 1.5);
}

TEST_P(Probe, InitAndEndDoNothingAndTheGlobalKeepsItsValue) {
  const auto& c = GetParam();
  BlockUnderTest b({3}, {-777});
  c.block(FLAG_INIT, b.record());
  c.block(FLAG_END, b.record());
  c.block(0, b.record());
  EXPECT_EQ(b.output(0), -777);
  // The global outlives each test, so a value written to it by an earlier test in the same process
  // would also fail here.
  EXPECT_EQ(*c.global, c.global_value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Probe,
    ::testing::Values(ProbeCase{"duty1", duty1_function, &duty1_orvel, 0, true},
                      ProbeCase{"duty2", duty2_function, &duty2_orvel, 0, true},
                      ProbeCase{"duty3", duty3_function, &duty3_orvel, 0, true},
                      ProbeCase{"Ia", Ia_function, &Ia_orvel, 0, true},
                      ProbeCase{"Ib", Ib_function, &Ib_orvel, 0, true},
                      ProbeCase{"pot", pot_function, &potentiometre_orvel, 2.0, false},
                      ProbeCase{"pulse", pulse_function, &pulse_orvel, 0, true},
                      ProbeCase{"speed", speed_function, &speed_orvel, 0, true},
                      ProbeCase{"theta_elec", theta_elec_function, &theta_elec_orvel, 0, true}),
    [](const auto& i) { return i.param.name; });

}  // namespace
