// The CAN family's bound on an output step, as docs/architecture.md states
// it: a read waits for its answer at most a quarter of the sampling period,
// then gives the latest value; a silent node costs that wait, never more
// than one wait per read.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>

#include "can_bus.hpp"
#include "can_frame.hpp"
#include "fake_services.hpp"
#include "value_store.hpp"

namespace {

using namespace std::chrono_literals;
using orvel::can::answer_wait;

struct PeriodCase {
  double tsamp;
  std::chrono::nanoseconds wait;
};
class AnswerWait : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(AnswerWait, IsAQuarterOfTheSamplingPeriod) {
  orvel_test::set_Tsamp(GetParam().tsamp);
  EXPECT_EQ(answer_wait(), GetParam().wait);
  orvel_test::set_Tsamp(0.0002);
}
INSTANTIATE_TEST_SUITE_P(Periods, AnswerWait,
                         ::testing::Values(PeriodCase{0.0002, 50us}, PeriodCase{0.001, 250us},
                                           PeriodCase{0.02, 5ms}, PeriodCase{0.0, 0ns},
                                           PeriodCase{-1.0, 0ns}, PeriodCase{NAN, 0ns},
                                           PeriodCase{INFINITY, 0ns}));

// A request no node answers: the read takes at least its wait (it does
// wait), and gives the value it held.
TEST(SilentNode, TheReadWaitsItsBoundThenGivesTheLatestValue) {
  orvel::can::ValueStore store;
  const orvel::can::Key key{0x581, 0x6064, 0};
  store.add(key);
  store.note_received(orvel::can::make_frame(0x581, std::array<uint8_t, 8>{0x43, 0x64, 0x60, 0x00, 7, 0, 0, 0}.data(), 8));
  store.note_sent(orvel::can::make_frame(0x601, std::array<uint8_t, 8>{0x40, 0x64, 0x60, 0x00, 0, 0, 0, 0}.data(), 8));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(store.read(key, 20ms), 7u);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms);
}

}  // namespace
