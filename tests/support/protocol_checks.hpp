// Checks of the block protocol that hold for every dispatcher.
#pragma once

#include <gtest/gtest.h>

#include "block_under_test.hpp"

namespace orvel_test {

using Dispatcher = void (*)(int, python_block*);

// A flag that names no phase must leave the record, its signals and its
// parameters untouched (flag 3 too, for blocks without an update routine).
inline void expect_flags_ignored(Dispatcher dispatch, BlockUnderTest& b,
                                 std::initializer_list<int> flags = {0, 5, -1}) {
  const auto before = b.state();
  for (int flag : flags) {
    dispatch(flag, b.record());
    EXPECT_TRUE(b.state() == before) << "flag " << flag << " changed the block";
  }
}

}  // namespace orvel_test
