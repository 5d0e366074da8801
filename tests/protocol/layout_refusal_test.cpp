// Blocks of the families without value checks refuse a record that lacks the
// slots or ports they read, at init and for FLAG_CHECK alike, with a
// message naming the block; a record that has them is accepted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "block_under_test.hpp"
#include "blocks.h"
#include "fake_services.hpp"

namespace {

using orvel_test::BlockUnderTest;

// One record shape for one dispatcher. The lengths of the vectors decide whether it is accepted,
// since the refusals compare counts of ports and parameters.
struct LayoutCase {
  const char* name;
  orvel_dispatcher* dispatch;
  std::vector<double> inputs, outputs, real;
  std::vector<int> ints;
  const char* refusal;  // null: accepted
};
class LayoutCheck : public ::testing::TestWithParam<LayoutCase> {};

// Builds two records of the same shape, one for the check and one for init, so neither call sees
// what the other may have left in its record.
TEST_P(LayoutCheck, RefusesAMissingSlotAtInitAndForTheCheck) {
  const LayoutCase& c = GetParam();
  orvel_test::clear_stop_requests();
  BlockUnderTest checked(c.inputs, c.outputs, c.real, c.ints);
  const char* reason = orvel_check_block(c.dispatch, checked.record());
  BlockUnderTest started(c.inputs, c.outputs, c.real, c.ints);
  c.dispatch(FLAG_INIT, started.record());
  if (c.refusal == nullptr) {
    EXPECT_EQ(reason, nullptr) << reason;
    EXPECT_EQ(orvel_test::stop_requests(), 0) << orvel_test::stop_message();
    // An accepted init is paired with an end call, so the block can let go of whatever it set up.
    c.dispatch(FLAG_END, started.record());
  } else {
    ASSERT_NE(reason, nullptr);
    EXPECT_STREQ(reason, c.refusal);
    // The count covers both calls: init makes the one request, so a check that also made one would
    // raise it to 2.
    EXPECT_EQ(orvel_test::stop_requests(), 1);
    EXPECT_EQ(orvel_test::stop_status(), 1);
    EXPECT_EQ(orvel_test::stop_message(), c.refusal);
  }
  // Leaves no request behind for later tests. A failed ASSERT returns before this line, and the
  // clear at the top covers that case.
  orvel_test::clear_stop_requests();
}
// Refused shapes lack a real parameter, an integer parameter, an input or an output; the accepted
// ones show that the same dispatcher takes a complete record. For mxmult, 2 inputs and 2 outputs
// need 2 x 2 = 4 gains, so 3 are refused and 4 accepted.
INSTANTIATE_TEST_SUITE_P(
    Families, LayoutCheck,
    ::testing::Values(
        LayoutCase{"constant_without_value", constant, {}, {0}, {}, {},
                   "constant: expects at least 1 real parameter, the model gives 0"},
        LayoutCase{"constant", constant, {}, {0}, {2}, {}, nullptr},
        LayoutCase{"mxmult_short_of_gains", mxmult, {1, 2}, {0, 0}, {1, 2, 3}, {},
                   "mxmult: expects at least 4 real parameters, the model gives 3"},
        LayoutCase{"mxmult", mxmult, {1, 2}, {0, 0}, {1, 2, 3, 4}, {}, nullptr},
        LayoutCase{"unitDelay_without_input", unitDelay, {}, {0}, {0}, {},
                   "unitDelay: inputs: expects at least 1, has 0"},
        LayoutCase{"shift_left_without_shift", shift_left_function, {1}, {0}, {}, {},
                   "shift_left_function: expects at least 1 integer parameter, the model gives 0"},
        LayoutCase{"pid_FLOAT_short", pid_FLOAT_function, {1}, {0}, {1, 2, 3}, {0, 0},
                   "pid_FLOAT_function: expects at least 8 real parameters, the model gives 3"},
        LayoutCase{"hall_without_outputs", hall3ph2sec, {0, 0, 0}, {0}, {}, {0},
                   "hall3ph2sec: outputs: expects at least 2, has 1"},
        LayoutCase{"squareSignal_short", squareSignal, {}, {0}, {1, 2}, {},
                   "squareSignal: expects at least 5 real parameters, the model gives 2"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
