/*
 * Checks the two linear range maps, mapD2wD from a range to a fraction and maprD2D back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "commonFun.h"

namespace {

// Values outside the range extrapolate: 12 in 0..10 gives 1.2.
TEST(RangeMaps, MapBothWaysWithoutClamping) {
  EXPECT_EQ(mapD2wD(5, 0, 10), 0.5);
  EXPECT_EQ(mapD2wD(12, 0, 10), 1.2);
  EXPECT_EQ(mapD2wD(-1, 1, 3), -1.0);
  EXPECT_EQ(maprD2D(0.5, 0, 10), 5);
  EXPECT_EQ(maprD2D(1.5, -2, 2), 4);
  EXPECT_EQ(maprD2D(512 / 1023.0, 0, 5), (5.0 - 0.0) * (512 / 1023.0) + 0.0);
}

// The zero width is a divisor: -1/0 gives -infinity, 0/0 gives NaN.
TEST(RangeMaps, EmptyRangeGivesInfinityOrNaN) {
  EXPECT_EQ(mapD2wD(1, 2, 2), -INFINITY);
  EXPECT_TRUE(std::isnan(mapD2wD(2, 2, 2)));
}

}  // namespace
