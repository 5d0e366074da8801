// The logic family's diagram, generated and run as a model program: each
// column as a function of the period count k, worked out by hand.
#include <gtest/gtest.h>

#include "recorded_run.hpp"

namespace {

TEST(LogicFamilyDiagram, EveryColumnFollowsThePeriodCount) {
  const auto rows = orvel_test::run_and_read(LOGIC_FAMILY, "logic_family", 5.0, 9);
  ASSERT_EQ(rows.size(), 10u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const double k = static_cast<double>(i);
    const bool window = k >= 3 && k < 7;
    const auto& r = rows[i];
    EXPECT_EQ(r[1], k);
    EXPECT_EQ(r[2], k >= 3 ? 1 : 0) << "k >= 3, k " << i;
    EXPECT_EQ(r[3], i == 3 ? 1 : 0) << "its rising edge, k " << i;
    EXPECT_EQ(r[4], k < 7 ? 1 : 0) << "k < 7, k " << i;
    EXPECT_EQ(r[5], window ? 1 : 0) << "and of both, k " << i;
    EXPECT_EQ(r[6], k >= 5 ? 100 : k) << "switch at 5, k " << i;
    EXPECT_EQ(r[7], window ? 100 : 7) << "multiport on window + 1, k " << i;
    EXPECT_EQ(r[8], i == 3 || i == 7 ? 1 : 0) << "either edge of the window, k " << i;
  }
}

}  // namespace
