// Checks of a block's init pass refusing its parameters: one stop request
// with status 1 and a message that names the block's type and the parameter.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "block_under_test.hpp"
#include "fake_services.hpp"
#include "protocol_checks.hpp"

namespace orvel_test {

// Runs the init pass over b and expects the refusal; `words` must appear in
// the message after "TYPE: ". The end pass must then be harmless (a stop
// request during the init pass leads straight to it). The block's own
// check refuses the record first, with init's very text.
inline void expect_init_refused(Dispatcher dispatch, BlockUnderTest& b, const std::string& type,
                                const std::string& words) {
  clear_stop_requests();
  const std::string checked = check_refusal_text(dispatch, b);
  dispatch(FLAG_INIT, b.record());
  EXPECT_EQ(checked, stop_message()) << words;
  EXPECT_EQ(stop_requests(), 1) << words;
  EXPECT_EQ(stop_status(), 1) << words;
  EXPECT_THAT(stop_message(), ::testing::StartsWith(type + ": ")) << words;
  EXPECT_THAT(stop_message(), ::testing::HasSubstr(words));
  dispatch(FLAG_END, b.record());
  clear_stop_requests();
}

// Runs the init pass and expects it to accept the parameters.
inline void init_accepted(Dispatcher dispatch, BlockUnderTest& b) {
  clear_stop_requests();
  expect_check_accepts(dispatch, b);
  dispatch(FLAG_INIT, b.record());
  ASSERT_EQ(stop_requests(), 0) << stop_message();
}

// One record a block must refuse, and the words its message must hold.
struct RefusalCase {
  std::string what;
  std::vector<double> inputs, outputs, real_par;
  std::vector<int> int_par;
  std::string text;
  std::string words;
};

inline void expect_refusals(Dispatcher dispatch, const std::string& type,
                            const std::vector<RefusalCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BlockUnderTest b(c.inputs, c.outputs, c.real_par, c.int_par, c.text);
    expect_init_refused(dispatch, b, type, c.words);
  }
}

}  // namespace orvel_test
