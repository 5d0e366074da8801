// The lookup family's diagram, generated and run as a model program: the
// tables swept by u = k / 2, against the values worked out by hand.
#include <gtest/gtest.h>

#include "recorded_run.hpp"

namespace {

TEST(LookupFamilyDiagram, TablesAtAndBetweenBreakpointsAndBeyond) {
  const auto rows = orvel_test::run_and_read(LOOKUP_FAMILY, "lookup_family", 5.0, 4);
  // u, the 1-D curve (1 + 2u up to 1, then 3 - 2 (u - 1), extrapolated),
  // the 2-D map at column 1 (1 at row 0, 11 at row 1, clipped beyond)
  const orvel_test::Rows expected = {
      {0, 0, 1, 1},      {0.5, 0.5, 2, 6},   {1, 1, 3, 11},     {1.5, 1.5, 2, 11},  {2, 2, 1, 11},
      {2.5, 2.5, 0, 11}, {3, 3, -1, 11},     {3.5, 3.5, -2, 11}, {4, 4, -3, 11},    {4.5, 4.5, -4, 11}};
  EXPECT_EQ(rows, expected);
}

}  // namespace
