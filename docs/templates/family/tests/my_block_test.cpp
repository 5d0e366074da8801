#include <gtest/gtest.h>

#include "block_under_test.hpp"
#include "blocks.h"

namespace {

struct Case { double gain, input, expected; };
class MyBlockTest : public ::testing::TestWithParam<Case> {};

// Expected values come from a hand calculation, not from the block.
TEST_P(MyBlockTest, ScalesItsInput) {
  const Case c = GetParam();
  orvel_test::BlockUnderTest b({c.input}, {0.0}, {c.gain});
  my_block(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), c.expected);
}
INSTANTIATE_TEST_SUITE_P(Cases, MyBlockTest,
                         ::testing::Values(Case{2, 3, 6}, Case{-1, 0.5, -0.5}));

}  // namespace
