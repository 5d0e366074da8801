// The one parameter check (FLAG_CHECK through orvel_check_block) and the
// dispatcher table: a check refuses what init refuses, with init's text,
// and changes nothing; a refusal during a check does not stop the run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "block_under_test.hpp"
#include "blocks.h"
#include "fake_services.hpp"

namespace {

using orvel_test::BlockUnderTest;

// Starts each test with no stop request recorded, so the counts compared below come from that test
// alone.
class Checked : public ::testing::Test {
 protected:
  void SetUp() override { orvel_test::clear_stop_requests(); }
};

struct CheckCase {
  const char* name;
  double lower, upper;
  const char* refusal;  // null when accepted
};
class SaturationCheck : public ::testing::TestWithParam<CheckCase> {
 protected:
  void SetUp() override { orvel_test::clear_stop_requests(); }
};

TEST_P(SaturationCheck, RefusesWhatInitRefusesAndChangesNothing) {
  const CheckCase c = GetParam();
  BlockUnderTest b({5.0}, {-7.0}, {c.lower, c.upper});
  // The output starts at -7, a value that limiting the input 5 to the accepted cases' ranges would
  // not give (1, 2 and 3), so an output written by the check shows up as a changed state.
  const auto before = b.state();
  const char* reason = orvel_check_block(saturation, b.record());
  EXPECT_TRUE(b.state() == before);  // no output written, nothing kept
  EXPECT_EQ(orvel_test::stop_requests(), 0);
  if (c.refusal == nullptr) {
    EXPECT_EQ(reason, nullptr) << reason;
  } else {
    ASSERT_NE(reason, nullptr);
    EXPECT_STREQ(reason, c.refusal);
  }
}
// Equal limits and an infinite lower limit are accepted. NaN has a case of its own because NaN > 1
// is false, so a test for crossed limits alone would let it through.
INSTANTIATE_TEST_SUITE_P(
    Limits, SaturationCheck,
    ::testing::Values(
        CheckCase{"ordered", -1.0, 1.0, nullptr}, CheckCase{"equal", 2.0, 2.0, nullptr},
        CheckCase{"one_sided", -INFINITY, 3.0, nullptr},
        CheckCase{"crossed", 20.0, 11.0,
                  "saturation: parameter lower (realPar[0]) = 20 is above upper (realPar[1]) = 11"},
        CheckCase{"nan", NAN, 1.0, "saturation: parameter lower (realPar[0]) is NaN"}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks one record twice, first with a refused Tf and then with an accepted one; ptrPar must be
// null after both.
TEST_F(Checked, PidControllerRefusesANegativeFilterTimeAndMakesNoState) {
  orvel_test::set_Tsamp(1e-3);
  // Kp Ki Kd Tf lower upper Kb I0; anti-windup 0
  BlockUnderTest b({0.0}, {0.0}, {1, 2, 0, -1, -10, 10, 0, 0}, {0});
  const char* reason = orvel_check_block(pid_controller, b.record());
  ASSERT_NE(reason, nullptr);
  EXPECT_STREQ(reason, "pid_controller: Tf: must be finite and not negative, is -1");
  EXPECT_EQ(b.record()->ptrPar, nullptr);
  // Index 3 is Tf in the order listed above. Zero is the boundary that is still accepted, as only
  // negative values are refused.
  b.real_par(3) = 0.0;
  EXPECT_EQ(orvel_check_block(pid_controller, b.record()), nullptr);
  EXPECT_EQ(b.record()->ptrPar, nullptr);  // a check never makes the block's state
  EXPECT_EQ(orvel_test::stop_requests(), 0);
}

// Uses the limits of the "crossed" case, 20 and 11: init must give the same text, but as one stop
// request instead of a returned reason.
TEST_F(Checked, TheSameRefusalAtInitStopsTheRun) {
  BlockUnderTest b({5.0}, {0.0}, {20.0, 11.0});
  saturation(FLAG_INIT, b.record());
  EXPECT_EQ(orvel_test::stop_requests(), 1);
  EXPECT_EQ(orvel_test::stop_message(),
            "saturation: parameter lower (realPar[0]) = 20 is above upper (realPar[1]) = 11");
}

// The near misses are one letter short, one letter long and in the wrong case, so a lookup that
// compared prefixes or ignored case would fail here. An empty or null name also finds nothing.
TEST(DispatcherTable, FindsLinkedDispatchersByName) {
  EXPECT_EQ(orvel_find_dispatcher("saturation"), &saturation);
  EXPECT_EQ(orvel_find_dispatcher("pid_controller"), &pid_controller);
  EXPECT_EQ(orvel_find_dispatcher("Div"), &Div);
  for (const char* unknown : {"", "saturatio", "saturationx", "SATURATION", "zzz"})
    EXPECT_EQ(orvel_find_dispatcher(unknown), nullptr) << unknown;
  EXPECT_EQ(orvel_find_dispatcher(nullptr), nullptr);
}

}  // namespace
