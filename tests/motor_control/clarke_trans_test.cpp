/*
 * Checks forward_clarke and inverse_clarke through one case table that two parameterised tests
 * share. The first test sends init, output and end to a fresh block each and wants exact results;
 * the second wants the remaining flags to change nothing. The number of expected values decides
 * how many outputs a block gets.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blocks.h"
#include "block_under_test.hpp"
#include "protocol_checks.hpp"

namespace {

using orvel_test::BlockUnderTest;
using orvel_test::Dispatcher;

struct ClarkeCase {
  std::string name;
  Dispatcher block;
  std::vector<double> in, expected;
};
void PrintTo(const ClarkeCase& c, std::ostream* os) { *os << c.name; }
class CommonClarke : public ::testing::TestWithParam<ClarkeCase> {};

// These blocks compute in the init and end phases too.
TEST_P(CommonClarke, InitOutputAndEndGiveExactResults) {
  const auto& c = GetParam();
  for (int flag : {FLAG_INIT, FLAG_OUTPUT, FLAG_END}) {
    BlockUnderTest b(c.in, std::vector<double>(c.expected.size(), -777));
    c.block(flag, b.record());
    for (std::size_t j = 0; j < c.expected.size(); ++j)
      EXPECT_EQ(b.output(j), c.expected[j]) << "output " << j << ", flag " << flag;
  }
}

TEST_P(CommonClarke, UpdateAndUnknownFlagsLeaveTheOutputs) {
  const auto& c = GetParam();
  BlockUnderTest b(c.in, std::vector<double>(c.expected.size(), -777));
  orvel_test::expect_flags_ignored(c.block, b, {FLAG_UPDATE, 0, 5, -1});
}

// forward_clarke takes two or three inputs. With 3, 1, -2.5 the first output is (2 * 3 - 1 + 2.5)
// / 3 = 2.5. inverse_clarke passes its first input to phase a, so 1, 2 gives 1, then -0.5 +
// sqrt(3) and -0.5 - sqrt(3).
INSTANTIATE_TEST_SUITE_P(
    Cases, CommonClarke,
    ::testing::Values(
        ClarkeCase{"forward_two_inputs", forward_clarke, {1, 0}, {1, 0.5773502691896258}},
        ClarkeCase{"forward_three_inputs_balanced", forward_clarke, {1, -0.5, -0.5}, {1, 0}},
        // Algebraically (b - c) / sqrt(3); the fixed order gives this rounding.
        ClarkeCase{"forward_three_inputs_unbalanced", forward_clarke, {3, 1, -2.5},
                   {2.5, 2.0207259421636903}},
        ClarkeCase{"inverse", inverse_clarke, {1, 2}, {1, 1.2320508075688772, -2.232050807568877}},
        ClarkeCase{"inverse_alpha_only", inverse_clarke, {1, 0}, {1, -0.5, -0.5}}),
    [](const auto& i) { return i.param.name; });

}  // namespace
