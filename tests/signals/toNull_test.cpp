/*
 * Checks that toNull leaves a block with inputs, parameters and text unchanged for known and
 * unknown flags.
 */
#include <gtest/gtest.h>

#include "blocks.h"
#include "block_under_test.hpp"
#include "protocol_checks.hpp"

namespace {

TEST(ToNull, NoFlagTouchesTheBlock) {
  orvel_test::BlockUnderTest b({1, 2}, {}, {3}, {4}, "text");
  orvel_test::expect_flags_ignored(toNull, b,
                                   {FLAG_INIT, FLAG_OUTPUT, FLAG_UPDATE, FLAG_END, 0, 5, -1});
}

}  // namespace
