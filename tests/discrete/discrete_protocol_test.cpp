// What every block of the family shares: parameters refused at init with a
// message naming the block and the parameter; flags outside the protocol
// ignored; an output call that may be repeated without moving the state.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "block_steps.hpp"
#include "blocks.h"
#include "protocol_checks.hpp"

namespace {

using orvel_test::BlockUnderTest;
using orvel_test::Refusal;
constexpr double kInf = std::numeric_limits<double>::infinity();

class DiscreteRefusal : public ::testing::TestWithParam<Refusal> {};
// The row supplies the block, its input count, both parameter lists and the expected message;
// check_refusal does the whole comparison.
TEST_P(DiscreteRefusal, StopsWithStatus1AndSaysWhy) { orvel_test::check_refusal(GetParam()); }

// Messages read block, parameter, reason, and entry numbers count from 0. The expected counts
// follow from the integer parameters: {2, 2} asks discrete_tf for 2 + 2 = 4 reals, and one state
// with one input and output asks discrete_ss for A, B, C, D and x0, so 5. In "ss no state" the
// single real is D, so the count is right and n itself is what gets refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiscreteRefusal,
    ::testing::Values(
        Refusal{"tf a0 zero", discrete_tf, 1, {1, 0, 0.5}, {1, 2}, "discrete_tf: a: a[0] must not be 0"},
        Refusal{"tf count", discrete_tf, 1, {1, 1, 0.5}, {2, 2},
                "discrete_tf: real parameters: expects 4 entries, has 3"},
        Refusal{"tf int count", discrete_tf, 1, {1, 1}, {1},
                "discrete_tf: integer parameters: expects 2 entries, has 1"},
        Refusal{"tf no denominator", discrete_tf, 1, {1}, {1, 0},
                "discrete_tf: na: needs at least 1 denominator coefficient, is 0"},
        Refusal{"tf NaN coefficient", discrete_tf, 1, {1, NAN, 1}, {2, 1},
                "discrete_tf: b: entry 1 must be finite, is nan"},
        Refusal{"ss count", discrete_ss, 1, {0.5, 1, 1, 0}, {1},
                "discrete_ss: real parameters: expects 5 entries, has 4"},
        Refusal{"ss no state", discrete_ss, 1, {0}, {0}, "discrete_ss: n: needs at least 1 state, is 0"},
        Refusal{"ss inf in A", discrete_ss, 1, {kInf, 1, 1, 0, 0}, {1},
                "discrete_ss: A: entry 0 must be finite, is inf"},
        Refusal{"integrator lower above upper", discrete_integrator, 1, {1, 0, 2, 1}, {0},
                "discrete_integrator: lower: 2 is above upper 1"},
        Refusal{"integrator NaN limit", discrete_integrator, 1, {1, 0, -1, NAN}, {0},
                "discrete_integrator: upper: is NaN"},
        Refusal{"integrator method", discrete_integrator, 1, {1, 0, -1, 1}, {3},
                "discrete_integrator: method: must be 0 to 2, is 3"},
        Refusal{"integrator inputs", discrete_integrator, 3, {1, 0, -1, 1}, {0},
                "discrete_integrator: inputs: expects 1 or 2, has 3"},
        Refusal{"derivative count", discrete_derivative, 1, {1}, {},
                "discrete_derivative: real parameters: expects 2 entries, has 1"},
        Refusal{"filter negative tau", first_order_filter, 1, {-1, 0}, {},
                "first_order_filter: tau: must be finite and not negative, is -1"},
        Refusal{"filter NaN tau", first_order_filter, 1, {NAN, 0}, {},
                "first_order_filter: tau: must be finite and not negative, is nan"},
        Refusal{"delay zero periods", delay, 1, {0}, {0}, "delay: N: must be at least 1, is 0"},
        Refusal{"delay NaN x0", delay, 1, {NAN}, {1}, "delay: x0: is NaN"},
        Refusal{"average zero samples", moving_average, 1, {0}, {0},
                "moving_average: N: must be at least 1, is 0"},
        Refusal{"hold zero multiple", zero_order_hold, 1, {}, {0}, "zero_order_hold: M: must be at least 1, is 0"},
        Refusal{"hold with a real parameter", zero_order_hold, 1, {1}, {2},
                "zero_order_hold: real parameters: expects 0 entries, has 1"},
        Refusal{"pid lower above upper", pid_controller, 1, {1, 1, 0, 0, 1, -1, 0, 0}, {0},
                "pid_controller: lower: 1 is above upper -1"},
        Refusal{"pid NaN limit", pid_controller, 1, {1, 1, 0, 0, NAN, 1, 0, 0}, {0},
                "pid_controller: lower: is NaN"},
        Refusal{"pid negative Tf", pid_controller, 1, {1, 1, 0, -0.1, -1, 1, 0, 0}, {0},
                "pid_controller: Tf: must be finite and not negative, is -0.1"},
        Refusal{"pid inf Tf", pid_controller, 1, {1, 1, 0, kInf, -1, 1, 0, 0}, {0},
                "pid_controller: Tf: must be finite and not negative, is inf"},
        Refusal{"pid anti-windup mode", pid_controller, 1, {1, 1, 0, 0, -1, 1, 0, 0}, {3},
                "pid_controller: anti_windup: must be 0 to 2, is 3"},
        Refusal{"pid inf gain", pid_controller, 1, {1, kInf, 0, 0, -1, 1, 0, 0}, {0},
                "pid_controller: Ki: must be finite, is inf"},
        Refusal{"pid count", pid_controller, 1, {1, 1, 0, 0, -1, 1, 0}, {0},
                "pid_controller: real parameters: expects 8 entries, has 7"}),
    [](const auto& info) { return orvel_test::test_name(info.param.label); });

// One working configuration of each block, single input and output.
struct Config {
  // Used unchanged as the test name, so it may hold only letters, digits and underscores and must
  // be unique in the table.
  const char* label;
  orvel_test::Dispatcher block;
  // Sizes the input vector of the records; 2 is for the integrator with its reset input.
  int nin;
  std::vector<double> real;
  std::vector<int> ints;
};
void PrintTo(const Config& c, std::ostream* os) { *os << c.label; }
// Parameters are packed in the order each block reads them. For discrete_tf, {2, 3} splits the
// reals into b = {0.5, 0.25} and a = {1, -0.5, 0.25}; for discrete_ss they are A = 0.5, B = 1, C =
// 1, D = 0.5 and x0 = 2. A new row here is picked up by every DiscreteFamily test.
const Config kConfigs[] = {
    {"discrete_tf", discrete_tf, 1, {0.5, 0.25, 1, -0.5, 0.25}, {2, 3}},
    {"discrete_ss", discrete_ss, 1, {0.5, 1, 1, 0.5, 2}, {1}},
    {"discrete_integrator_tr", discrete_integrator, 1, {1, 0, -2, 2}, {2}},
    {"discrete_integrator_fe_reset", discrete_integrator, 2, {1, 0, -2, 2}, {0}},
    {"discrete_derivative", discrete_derivative, 1, {1, 0}, {}},
    {"first_order_filter", first_order_filter, 1, {0.001, 0}, {}},
    {"delay", delay, 1, {1}, {2}},
    {"moving_average", moving_average, 1, {0}, {3}},
    {"zero_order_hold", zero_order_hold, 1, {}, {2}},
    {"pid_controller", pid_controller, 1, {1, 100, 0.01, 0.02, -1, 1, 1, 0}, {1}},
};

// These tests compare a block with itself or look at its record, so they need no hand-computed
// values and no fixed sample period.
class DiscreteFamily : public ::testing::TestWithParam<Config> {};

TEST_P(DiscreteFamily, FlagsOutsideTheProtocolAreIgnored) {
  const auto& c = GetParam();
  BlockUnderTest b(std::vector<double>(c.nin, 0.5), {0}, c.real, c.ints);
  orvel_test::init_ok(c.block, b);
  // One period runs first, so the odd flags meet a record already in use and not one fresh from
  // init.
  orvel_test::period(c.block, b, {0.5});
  orvel_test::expect_flags_ignored(c.block, b);
  c.block(FLAG_END, b.record());
}

// An output call may store things for the update, but doing so twice must leave the same result. A
// block that advanced a buffer or an integral in its output call would drift from the record that
// is called once.
TEST_P(DiscreteFamily, RepeatedOutputCallsDoNotMoveTheState) {
  // Two records fed the same inputs; one gets every output call twice.
  const auto& c = GetParam();
  BlockUnderTest once(std::vector<double>(c.nin, 0.0), {0}, c.real, c.ints);
  BlockUnderTest twice(std::vector<double>(c.nin, 0.0), {0}, c.real, c.ints);
  orvel_test::init_ok(c.block, once);
  orvel_test::init_ok(c.block, twice);
  // Twelve periods outlast the longest memory set by a count in the table, the 3 samples of
  // moving_average, several times over.
  for (int k = 0; k < 12; ++k) {
    // Cycles through -1.5, -0.5, 0.5, 1.5, so neighbouring periods differ and a state that is one
    // step ahead shows up.
    const double u = (k % 4) - 1.5;
    once.input(0) = twice.input(0) = u;
    // The reset is on in period 7 only, which leaves periods before it to move the state and four
    // after it to compare the restart.
    if (c.nin > 1) once.input(1) = twice.input(1) = (k == 7);
    c.block(FLAG_OUTPUT, once.record());
    c.block(FLAG_OUTPUT, twice.record());
    c.block(FLAG_OUTPUT, twice.record());
    // Both records do the same arithmetic on the same inputs, so the outputs must be equal without
    // a tolerance.
    EXPECT_EQ(once.output(0), twice.output(0)) << "period " << k;
    c.block(FLAG_UPDATE, once.record());
    c.block(FLAG_UPDATE, twice.record());
  }
  c.block(FLAG_END, once.record());
  c.block(FLAG_END, twice.record());
}

// No output or update call comes in between, so FLAG_END must cope with a state that has never
// run.
TEST_P(DiscreteFamily, EndRightAfterInitReleasesTheState) {
  const auto& c = GetParam();
  BlockUnderTest b(std::vector<double>(c.nin, 0.0), {0}, c.real, c.ints);
  orvel_test::init_ok(c.block, b);
  // Without this check the test would also pass for a block that never set ptrPar.
  EXPECT_NE(b.record()->ptrPar, nullptr);
  c.block(FLAG_END, b.record());
  EXPECT_EQ(b.record()->ptrPar, nullptr);
}

TEST_P(DiscreteFamily, ASecondInitStartsAfresh) {
  // A record run for a few periods and initialised again gives the outputs
  // of a fresh record (and, under the leak checker, frees its first state).
  const auto& c = GetParam();
  BlockUnderTest reused(std::vector<double>(c.nin, 0.0), {0}, c.real, c.ints);
  BlockUnderTest fresh(std::vector<double>(c.nin, 0.0), {0}, c.real, c.ints);
  orvel_test::init_ok(c.block, reused);
  // The inputs 2 to 6 differ from those compared below, so a value left over from this run would
  // be noticed. With two inputs the reset is non-zero too and stays on throughout.
  for (int k = 0; k < 5; ++k) orvel_test::period(c.block, reused, std::vector<double>(c.nin, 2.0 + k));
  // There is no FLAG_END before this call: init itself has to release the state that the record
  // still holds.
  orvel_test::init_ok(c.block, reused);
  orvel_test::init_ok(c.block, fresh);
  // Six periods are enough for the delay of 2 and the average over 3 samples to bring out anything
  // old in their buffers.
  for (int k = 0; k < 6; ++k) {
    const std::vector<double> u(c.nin, (k % 3) - 0.5);
    EXPECT_EQ(orvel_test::period(c.block, reused, u), orvel_test::period(c.block, fresh, u))
        << "period " << k;
  }
  c.block(FLAG_END, reused.record());
  c.block(FLAG_END, fresh.record());
}

INSTANTIATE_TEST_SUITE_P(Blocks, DiscreteFamily, ::testing::ValuesIn(kConfigs),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
