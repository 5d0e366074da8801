/*
 * Steps the logic blocks by hand through their init, output, update and end flags and compares the
 * outputs with worked tables. The blocks without memory go through once(), which builds a fresh
 * record for a single output call. The edge detector remembers its previous input, so it is run
 * over whole sequences and once with its calls spelled out. Configurations the blocks must reject
 * are checked for their message, and a last test sends flags that have no meaning to the block.
 */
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
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One output call of a stateless block after its init.
double once(orvel_test::Dispatcher d, std::vector<double> u, std::vector<double> real,
            std::vector<int> ints) {
  // The output starts at -99, a value no table expects, so an output that still holds it fails the
  // comparison.
  BlockUnderTest b(std::move(u), {-99}, std::move(real), std::move(ints));
  orvel_test::init_ok(d, b);
  d(FLAG_OUTPUT, b.record());
  d(FLAG_END, b.record());
  // Read after the end call, so the end pass has to leave the output as the output call wrote it.
  return b.output(0);
}

// Data inputs 10 and 30 around the control.
struct SwitchCase {
  // 0 asks for control >= threshold, 1 for control > threshold, 2 for a non-zero control.
  // Criterion 2 ignores the threshold: control -3 with threshold 5 still passes the first input.
  int criterion;
  double threshold, control, expected;
};
// The fixture holds nothing; a case builds its own block, so no state passes from one case to the
// next.
class SwitchBlock : public ::testing::TestWithParam<SwitchCase> {};
TEST_P(SwitchBlock, PassesTheFirstInputWhenTheControlMeetsTheCriterion) {
  const auto& c = GetParam();
  EXPECT_EQ(once(switch_block, {10, c.control, 30}, {c.threshold}, {c.criterion}), c.expected);
}
// Control equal to the threshold separates criteria 0 and 1: with both at 1 the first gives 10,
// the second 30. An infinite threshold is a legal parameter, and -1e300 lies strictly above
// -infinity, so that case gives 10. Negative zero counts as zero under criterion 2.
INSTANTIATE_TEST_SUITE_P(Cases, SwitchBlock,
                         ::testing::Values(SwitchCase{0, 1, 1, 10}, SwitchCase{0, 1, 0.5, 30},
                                           SwitchCase{0, 1, kInf, 10}, SwitchCase{1, 1, 1, 30},
                                           SwitchCase{1, 1, 1.5, 10}, SwitchCase{1, -kInf, -1e300, 10},
                                           SwitchCase{2, 5, 0, 30}, SwitchCase{2, 5, -3, 10},
                                           SwitchCase{2, 5, -0.0, 30},
                                           // NaN control: not >= or >, but non-zero
                                           SwitchCase{0, 1, kNaN, 30}, SwitchCase{1, 1, kNaN, 30},
                                           SwitchCase{2, 1, kNaN, 10}));

// Data inputs 10, 20, 30.
struct MultiportCase {
  // The control value that selects the first data input. Control 2 picks 20 when this is 1, but 30
  // when it is 0.
  int first_index;
  double control, expected;
};
class MultiportSwitch : public ::testing::TestWithParam<MultiportCase> {};
TEST_P(MultiportSwitch, RoundedControlNamesTheDataInput) {
  const auto& c = GetParam();
  EXPECT_EQ(once(multiport_switch, {c.control, 10, 20, 30}, {}, {c.first_index}), c.expected);
}
// The control is rounded first, halves away from zero, then limited to the inputs that exist. With
// first index 1, 2.5 becomes 3 and gives 30, where rounding halves to even would give 20; -7 falls
// back to the first input and 4 to the last. NaN selects the last input.
INSTANTIATE_TEST_SUITE_P(
    Cases, MultiportSwitch,
    ::testing::Values(MultiportCase{1, 1, 10}, MultiportCase{1, 2, 20}, MultiportCase{1, 3, 30},
                      MultiportCase{1, 2.4, 20}, MultiportCase{1, 2.5, 30}, MultiportCase{1, 1.5, 20},
                      MultiportCase{1, 0.6, 10}, MultiportCase{1, 0, 10}, MultiportCase{1, -7, 10},
                      MultiportCase{1, 4, 30}, MultiportCase{1, kInf, 30}, MultiportCase{1, -kInf, 10},
                      MultiportCase{1, kNaN, 30}, MultiportCase{0, 0, 10}, MultiportCase{0, 2, 30},
                      MultiportCase{0, -0.5, 10} /* rounds away from zero to -1: below */));

// Operators 0 ==, 1 !=, 2 <, 3 <=, 4 >, 5 >=.
struct RelationCase {
  int op;
  double a, b, expected;
};
class Relational : public ::testing::TestWithParam<RelationCase> {};
TEST_P(Relational, OneOrZero) {
  const auto& c = GetParam();
  EXPECT_EQ(once(relational, {c.a, c.b}, {}, {c.op}), c.expected);
}
// Runs the same table through a second block, with b moved from an input to the real parameter, so
// the two blocks cannot drift apart in what an operator number means.
TEST_P(Relational, CompareToConstantAgrees) {
  const auto& c = GetParam();
  // Only b matters here: NaN as the constant is refused at init, and the row's expected value is
  // then not used. Rows with NaN in a go on to the comparison, because there it arrives as a
  // signal.
  if (std::isnan(c.b)) {  // where the relational block compares with NaN, this one refuses
    BlockUnderTest b({c.a}, {0}, {c.b}, {c.op});
    orvel_test::expect_refused(compare_to_constant, b, "compare_to_constant: c: is NaN");
    return;
  }
  EXPECT_EQ(once(compare_to_constant, {c.a}, {c.b}, {c.op}), c.expected);
}
// Equal operands tell < from <= and > from >=: 2 against 2 gives 0 for operators 2 and 4, and 1
// for 3 and 5. Zeros of opposite sign compare equal.
INSTANTIATE_TEST_SUITE_P(
    Cases, Relational,
    ::testing::Values(RelationCase{0, 1, 2, 0}, RelationCase{0, 2, 2, 1}, RelationCase{0, 0.0, -0.0, 1},
                      RelationCase{1, 1, 2, 1}, RelationCase{1, 2, 2, 0}, RelationCase{2, 1, 2, 1},
                      RelationCase{2, 2, 2, 0}, RelationCase{3, 2, 2, 1}, RelationCase{3, 3, 2, 0},
                      RelationCase{4, 3, 2, 1}, RelationCase{4, 2, 2, 0}, RelationCase{5, 2, 2, 1},
                      RelationCase{5, 1, 2, 0}, RelationCase{2, -kInf, -1e308, 1},
                      // NaN on either side: false except !=
                      RelationCase{0, kNaN, 1, 0}, RelationCase{1, kNaN, 1, 1}, RelationCase{2, kNaN, 1, 0},
                      RelationCase{3, 1, kNaN, 0}, RelationCase{4, 1, kNaN, 0}, RelationCase{5, kNaN, 1, 0},
                      RelationCase{1, 1, kNaN, 1}));

// Operators 0 and, 1 or, 2 xor, 3 not, 4 nand, 5 nor.
struct LogicalCase {
  int op;
  std::vector<double> u;
  double expected;
};
class Logical : public ::testing::TestWithParam<LogicalCase> {};
TEST_P(Logical, OverAllInputs) {
  const auto& c = GetParam();
  EXPECT_EQ(once(logical, c.u, {}, {c.op}), c.expected);
}
// Any non-zero input is true, so -2 and 0.001 count. Over more than two inputs xor is parity: {1,
// 1, 1} has three true inputs and gives 1, {1, 1, 0, 0} has two and gives 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, Logical,
    ::testing::Values(LogicalCase{0, {1, 1, 1}, 1}, LogicalCase{0, {1, 0, 1}, 0}, LogicalCase{0, {-2}, 1},
                      LogicalCase{1, {0, 0, 0}, 0}, LogicalCase{1, {0, 0.001, 0}, 1},
                      LogicalCase{2, {1, 1, 1}, 1}, LogicalCase{2, {1, 1, 0, 0}, 0},
                      LogicalCase{2, {0, 5}, 1}, LogicalCase{3, {0}, 1}, LogicalCase{3, {7}, 0},
                      LogicalCase{4, {1, 1}, 0}, LogicalCase{4, {1, 0}, 1}, LogicalCase{5, {0, 0}, 1},
                      LogicalCase{5, {0, 1}, 0},
                      // NaN is non-zero, so true; -0 is zero
                      LogicalCase{0, {kNaN, 1}, 1}, LogicalCase{3, {kNaN}, 0}, LogicalCase{1, {-0.0}, 0}));

struct EdgeCase {
  const char* label;
  // 0 detects rising edges, 1 falling, 2 either.
  int direction;
  // Stands in for the input of the period before the first, so it decides whether the first period
  // can pulse: start 1 and first input 0 is a falling edge at once.
  double u_init;
  std::vector<double> u, expected;
};
// Google Test finds this overload by argument-dependent lookup and shows the label when a case
// fails; otherwise it would print the raw bytes of the struct.
void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.label; }
class EdgeDetector : public ::testing::TestWithParam<EdgeCase> {};
TEST_P(EdgeDetector, OnePeriodPulsePerEdge) {
  const auto& c = GetParam();
  BlockUnderTest b({0}, {0}, {c.u_init}, {c.direction});
  orvel_test::expect_same(orvel_test::run(edge_detector, b, c.u), c.expected);
}
// Edges are judged on truth, not on size: in the rising case the step from 1 to 2 gives no pulse
// since both are non-zero. In the NaN case the inputs read true, false, true from a false start,
// hence 1, 0, 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, EdgeDetector,
    ::testing::Values(EdgeCase{"rising", 0, 0, {0, 1, 1, 0, 1, 2}, {0, 1, 0, 0, 1, 0}},
                      EdgeCase{"falling", 1, 0, {0, 1, 1, 0, 1, 0}, {0, 0, 0, 1, 0, 1}},
                      EdgeCase{"either", 2, 0, {0, 1, 1, 0, 1}, {0, 1, 0, 1, 1}},
                      EdgeCase{"rising from a true start", 0, 1, {1, 0, 1}, {0, 0, 1}},
                      EdgeCase{"falling at the first period", 1, 1, {0, 0}, {1, 0}},
                      EdgeCase{"NaN is true", 0, 0, {kNaN, 0, -1}, {1, 0, 1}}),
    [](const auto& info) { return orvel_test::test_name(info.param.label); });

// Separates the two halves of the block's memory: the output call notes the input it saw, and the
// update makes that the previous value. An output call that advanced the previous value itself
// would lose the pulse when repeated.
TEST(EdgeDetector, UpdateUsesTheInputOfTheOutputCall) {
  BlockUnderTest b({0}, {0}, {0}, {0});
  orvel_test::init_ok(edge_detector, b);
  b.input(0) = 1;
  edge_detector(FLAG_OUTPUT, b.record());
  edge_detector(FLAG_OUTPUT, b.record());  // repeated: still this period's edge
  EXPECT_EQ(b.output(0), 1);
  b.input(0) = 0;  // a later writer changes it before the update
  edge_detector(FLAG_UPDATE, b.record());
  // Raising the input again makes the difference visible: had the update taken the 0, this would
  // be a new rising edge and the output would be 1.
  b.input(0) = 1;
  edge_detector(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), 0) << "the previous value is the 1 the output call saw";
  edge_detector(FLAG_END, b.record());
}

class LogicRefusal : public ::testing::TestWithParam<Refusal> {};
TEST_P(LogicRefusal, StopsWithStatus1AndSaysWhy) { orvel_test::check_refusal(GetParam()); }
// A row gives the label, block, input count, real parameters, integer parameters and full message.
// Keep a single fault per row, so that the expected message does not depend on the order in which
// a block makes its checks.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogicRefusal,
    ::testing::Values(
        Refusal{"switch NaN threshold", switch_block, 3, {kNaN}, {0}, "switch_block: threshold: is NaN"},
        Refusal{"switch criterion", switch_block, 3, {0}, {3}, "switch_block: criterion: must be 0 to 2, is 3"},
        Refusal{"switch inputs", switch_block, 2, {0}, {0}, "switch_block: inputs: expects 3, has 2"},
        Refusal{"multiport no data", multiport_switch, 1, {}, {1},
                "multiport_switch: inputs: expects at least 2, has 1"},
        Refusal{"multiport int count", multiport_switch, 3, {}, {},
                "multiport_switch: integer parameters: expects 1 entries, has 0"},
        Refusal{"relational operator", relational, 2, {}, {6}, "relational: operator: must be 0 to 5, is 6"},
        Refusal{"relational inputs", relational, 3, {}, {0}, "relational: inputs: expects 2, has 3"},
        Refusal{"logical not of two", logical, 2, {}, {3}, "logical: inputs: expects 1, has 2"},
        Refusal{"logical no input", logical, 0, {}, {0}, "logical: inputs: expects at least 1, has 0"},
        Refusal{"logical operator", logical, 2, {}, {-1}, "logical: operator: must be 0 to 5, is -1"},
        Refusal{"compare NaN constant", compare_to_constant, 1, {kNaN}, {0}, "compare_to_constant: c: is NaN"},
        Refusal{"compare count", compare_to_constant, 1, {}, {0},
                "compare_to_constant: real parameters: expects 1 entries, has 0"},
        Refusal{"edge direction", edge_detector, 1, {0}, {3}, "edge_detector: direction: must be 0 to 2, is 3"}),
    [](const auto& info) { return orvel_test::test_name(info.param.label); });

TEST(Logic, FlagsOutsideTheProtocolAreIgnored) {
  struct Config {
    orvel_test::Dispatcher block;
    std::vector<double> u, real;
    std::vector<int> ints;
    // True where FLAG_UPDATE does real work, so that it must not be listed among the flags to be
    // ignored.
    bool has_update;
  };
  const Config configs[] = {{switch_block, {1, 0.5, 2}, {0}, {0}, false},
                            {multiport_switch, {1, 4, 5}, {}, {1}, false},
                            {relational, {1, 2}, {}, {2}, false},
                            {logical, {1, 0}, {}, {2}, false},
                            {compare_to_constant, {1}, {2}, {5}, false},
                            {edge_detector, {1}, {0}, {0}, true}};
  for (const auto& c : configs) {
    BlockUnderTest b(c.u, {0}, c.real, c.ints);
    orvel_test::init_ok(c.block, b);
    c.block(FLAG_OUTPUT, b.record());
    // The edge detector gets the helper's own list of flags; for the others FLAG_UPDATE is added
    // by hand, since an update must change nothing in a block without memory.
    if (c.has_update) orvel_test::expect_flags_ignored(c.block, b);
    else orvel_test::expect_flags_ignored(c.block, b, {FLAG_UPDATE, 0, 5, -1});
    c.block(FLAG_END, b.record());
  }
}

}  // namespace
