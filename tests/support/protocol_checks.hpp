// Checks of the block protocol that hold for every dispatcher.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "block_under_test.hpp"
#include "fake_services.hpp"

namespace orvel_test {

using Dispatcher = void (*)(int, python_block*);

// The block's own check of its record (what -P and a live write run):
// the refusal's text, or "" when it accepts. The check must change nothing
// and stop nothing, whatever it answers.
inline std::string check_refusal_text(Dispatcher dispatch, BlockUnderTest& b) {
  const auto before = b.state();
  const int stops = stop_requests();
  const char* refusal = orvel_check_block(dispatch, b.record());
  EXPECT_TRUE(b.state() == before) << "the check changed the block or made state";
  EXPECT_EQ(stop_requests(), stops) << "the check stopped the run";
  return refusal != nullptr ? refusal : "";
}
inline void expect_check_accepts(Dispatcher dispatch, BlockUnderTest& b) {
  EXPECT_EQ(check_refusal_text(dispatch, b), "") << "the check refuses what init accepts";
}

// A flag that names no phase must leave the record, its signals and its
// parameters untouched (flag 3 too, for blocks without an update routine).
inline void expect_flags_ignored(Dispatcher dispatch, BlockUnderTest& b,
                                 std::initializer_list<int> flags = {0, 6, -1}) {
  const auto before = b.state();
  for (int flag : flags) {
    dispatch(flag, b.record());
    EXPECT_TRUE(b.state() == before) << "flag " << flag << " changed the block";
  }
}

}  // namespace orvel_test
