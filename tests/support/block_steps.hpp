// Driving a block with discrete state period by period, as the generated
// model does: FLAG_OUTPUT in the output pass, then FLAG_UPDATE. And checking
// the refusal of bad parameters at init.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "block_under_test.hpp"
#include "fake_services.hpp"
#include "protocol_checks.hpp"

namespace orvel_test {

// A case label as a test name: letters and digits, the rest '_'.
inline std::string test_name(std::string label) {
  for (char& ch : label)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return label;
}

// Exact equality of two sequences, where a NaN equals a NaN.
inline void expect_same(const std::vector<double>& actual, const std::vector<double>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t k = 0; k < actual.size(); ++k) {
    if (std::isnan(expected[k])) EXPECT_TRUE(std::isnan(actual[k])) << "at " << k << ": " << actual[k];
    else EXPECT_EQ(actual[k], expected[k]) << "at " << k;
  }
}

// Init that must succeed; the block's own check (-P, live writes) accepts
// the record too.
inline void init_ok(Dispatcher d, BlockUnderTest& b) {
  clear_stop_requests();
  expect_check_accepts(d, b);
  d(FLAG_INIT, b.record());
  EXPECT_EQ(stop_requests(), 0) << stop_message();
}

// One period: the inputs are set, the output pass runs, then the update.
inline std::vector<double> period(Dispatcher d, BlockUnderTest& b, const std::vector<double>& u) {
  for (std::size_t i = 0; i < u.size(); ++i) b.input(static_cast<int>(i)) = u[i];
  d(FLAG_OUTPUT, b.record());
  std::vector<double> y;
  for (int j = 0; j < b.record()->nout; ++j) y.push_back(b.output(j));
  d(FLAG_UPDATE, b.record());
  return y;
}

// Init, then one period per entry of u (first input only; others stay as
// the block was built), returning the first output of each period; then end.
inline std::vector<double> run(Dispatcher d, BlockUnderTest& b, const std::vector<double>& u) {
  init_ok(d, b);
  std::vector<double> y;
  for (double v : u) {
    b.input(0) = v;
    d(FLAG_OUTPUT, b.record());
    y.push_back(b.output(0));
    d(FLAG_UPDATE, b.record());
  }
  d(FLAG_END, b.record());
  EXPECT_EQ(b.record()->ptrPar, nullptr) << "end releases the state";
  return y;
}

// Init must refuse with status 1 and exactly this message, before anything
// is allocated; end afterwards is harmless. The block's own check refuses
// the record first with the same message, and changes nothing.
inline void expect_refused(Dispatcher d, BlockUnderTest& b, const std::string& message) {
  clear_stop_requests();
  EXPECT_EQ(check_refusal_text(d, b), message);
  d(FLAG_INIT, b.record());
  EXPECT_EQ(stop_requests(), 1);
  EXPECT_EQ(stop_status(), 1);
  EXPECT_EQ(stop_message(), message);
  EXPECT_EQ(b.record()->ptrPar, nullptr);
  d(FLAG_END, b.record());
  clear_stop_requests();
}

// A case of refusal: the record to build and the message it must give.
struct Refusal {
  std::string label;
  Dispatcher block;
  int nin;
  std::vector<double> real;
  std::vector<int> ints;
  std::string message;
};
inline void PrintTo(const Refusal& r, std::ostream* os) { *os << r.label; }

inline void check_refusal(const Refusal& r) {
  BlockUnderTest b(std::vector<double>(static_cast<std::size_t>(r.nin), 0.0), {0}, r.real, r.ints);
  expect_refused(r.block, b, r.message);
}

// Periods of the model sampling time chosen so that k T is exact in binary.
class ExactPeriod : public ::testing::Test {
 protected:
  void SetUp() override { set_Tsamp(0.5); }
  void TearDown() override { set_Tsamp(0.0002); }
};

}  // namespace orvel_test
