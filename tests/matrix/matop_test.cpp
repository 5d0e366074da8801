/*
 * Checks the matrix helpers, two functions that compute a derivative from a block record, and the
 * mxmult gain block. The helpers work on plain arrays and return 0, or -1 when the sizes do not
 * fit. The derivative functions read their input from the record, write f, and store the y they
 * were handed into realPar, so a cssFunc result depends on the call before it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "blocks.h"
#include "block_under_test.hpp"
#include "matop.h"
#include "protocol_checks.hpp"

namespace {

using orvel_test::BlockUnderTest;

TEST(Matmult, MultipliesRowMajorMatrices) {
  double a[] = {1, 2, 3, 4}, b[] = {5, 6}, c[] = {0, 0};
  // Each matrix is followed by its rows and columns. The first element is 1 * 5 + 2 * 6 = 17.
  ASSERT_EQ(matmult(a, 2, 2, b, 2, 1, c), 0);
  EXPECT_EQ(c[0], 17);
  EXPECT_EQ(c[1], 39);

  double r[] = {1, 2, 3}, col[] = {4, 5, 6}, one = 0, outer[9] = {};
  ASSERT_EQ(matmult(r, 1, 3, col, 3, 1, &one), 0);
  EXPECT_EQ(one, 32);
  ASSERT_EQ(matmult(col, 3, 1, r, 1, 3, outer), 0);
  EXPECT_EQ(std::vector<double>(outer, outer + 9),
            (std::vector<double>{4, 8, 12, 5, 10, 15, 6, 12, 18}));
}

TEST(Matmult, AccumulatesInIncreasingOrder) {
  // (1 + 1e16) - 1e16 is 0 in double; any other order gives 1 or 2.
  double a[] = {1, 1e16, -1e16}, b[] = {1, 1, 1}, c = 5;
  // c starts at 5 to show that the product replaces the old content instead of adding to it.
  matmult(a, 1, 3, b, 3, 1, &c);
  EXPECT_EQ(c, 0.0);
}

TEST(MatrixHelpers, RefuseIncompatibleSizesWithAMessage) {
  double a[6] = {1, 2, 3, 4, 5, 6}, b[4] = {1, 2, 3, 4}, c[6] = {9, 9, 9, 9, 9, 9};
  testing::internal::CaptureStderr();
  // A has 3 columns but B has 2 rows, so no product exists.
  EXPECT_EQ(matmult(a, 2, 3, b, 2, 2, c), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "MATMULT: A and B matrices: Incompatible sizes\n");
  EXPECT_EQ(std::vector<double>(c, c + 6), std::vector<double>(6, 9));  // c untouched

  testing::internal::CaptureStderr();
  EXPECT_EQ(matsum(a, 2, 1, b, 1, 2, c), -1);  // equal element counts are not enough
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "MATSUM: A and B matrices: Incompatible sizes\n");
  EXPECT_EQ(std::vector<double>(c, c + 6), std::vector<double>(6, 9));
}

TEST(Matsum, AddsElementwiseAndMayWriteIntoAnOperand) {
  double a[] = {1, 2, 3, 4}, b[] = {10, 20, 30, 40};
  ASSERT_EQ(matsum(a, 2, 2, b, 2, 2, a), 0);
  EXPECT_EQ(std::vector<double>(a, a + 4), (std::vector<double>{11, 22, 33, 44}));
}

TEST(IntegralFunc, ReturnsTheInputAndStoresTheEvaluatedState) {
  BlockUnderTest b({3}, {0}, {2e-5, 0});
  double y = 7, f = 0;
  EXPECT_EQ(integralFunc(0, &y, &f, b.record()), 0);
  EXPECT_EQ(f, 3);
  EXPECT_EQ(b.real_par(1), 7);
}

// The phase state-space parameters of the current-loop simulation:
// realPar = {h, A, B, C, D, X}, intPar = {nx, ni, no, iA, iB, iC, iD, iX}.
TEST(CssFunc, DerivativeComesFromTheStoredStateWhichThenBecomesY) {
  // The indices iA to iX count from the start of realPar, where h takes place 0: A is at 1, B at 2
  // and X at 5.
  BlockUnderTest b({1}, {0}, {2e-5, -718.75, 100, 1, 0, 0}, {1, 1, 1, 1, 2, 3, 4, 5});
  double y = 0.5, f = 0;
  EXPECT_EQ(cssFunc(0, &y, &f, b.record()), 0);
  EXPECT_EQ(f, 100);  // A*0 + B*1, not A*0.5 + B
  EXPECT_EQ(b.real_par(5), 0.5);
  y = 0.6;
  // This call uses the 0.5 stored by the first one, not the 0.6 just passed. Each call replaces
  // the stored state, so an extra call in between would change the next result.
  cssFunc(0, &y, &f, b.record());
  EXPECT_EQ(f, -718.75 * 0.5 + 100);
  EXPECT_EQ(f, -259.375);
  EXPECT_EQ(b.real_par(5), 0.6);
}

TEST(CssFunc, TwoStatesTwoInputs) {
  // A = [[1, 2], [3, 4]], B = [[1, 0], [0, 2]], X = (1, 1), u = (5, 7)
  BlockUnderTest b({5, 7}, {0, 0}, {0, 1, 2, 3, 4, 1, 0, 0, 2, 1, 1},
                   {2, 2, 2, 1, 5, 0, 0, 9});
  double y[] = {8, 9}, f[] = {0, 0};
  cssFunc(0, y, f, b.record());
  // A * X is (1 + 2, 3 + 4) and B * u is (1 * 5, 2 * 7).
  EXPECT_EQ(f[0], 3 + 5);
  EXPECT_EQ(f[1], 7 + 14);
  EXPECT_EQ(b.real_par(9), 8);
  EXPECT_EQ(b.real_par(10), 9);
}

TEST(Mxmult, GainMatrixTimesInputsInEveryComputingPhase) {
  BlockUnderTest b({1, 1}, {0, 0}, {1, 2, 3, 4});
  mxmult(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), 3);
  EXPECT_EQ(b.output(1), 7);

  // Init and end compute as well, so the single gain 4 turns 0.5 into 2 under both flags.
  for (int flag : {FLAG_INIT, FLAG_END}) {
    BlockUnderTest g({0.5}, {0}, {4});
    mxmult(flag, g.record());
    EXPECT_EQ(g.output(0), 2) << "flag " << flag;
  }
  orvel_test::expect_flags_ignored(mxmult, b, {0, 5, -1, FLAG_UPDATE});
}

TEST(Mxmult, ReadsAllInputsBeforeWritingAnOutput) {
  // Outputs share the input signals: G = [[0, 1], [1, 0]] swaps (a, b) in place.
  double a = 2, sig = 3;
  void* u[] = {&a, &sig};
  void* y[] = {&a, &sig};
  double g[] = {0, 1, 1, 0};
  int nx[2] = {0, 0};
  python_block rec{};
  rec.nin = 2;
  rec.nout = 2;
  rec.nx = nx;
  rec.u = u;
  rec.y = y;
  rec.realPar = g;
  rec.str = const_cast<char*>("");
  // Output 0 is 0 * 2 + 1 * 3 = 3 and lands in a. If output 1 were then computed from the shared
  // variable, it would be 3 instead of 2.
  mxmult(FLAG_OUTPUT, &rec);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(sig, 2);  // the old a, read before output 0 overwrote it
}

}  // namespace
