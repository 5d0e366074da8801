/*
 * Checks the gain block in its two layouts, chosen by the integer parameters: rows and cols both 0
 * mean one factor for all inputs, positive values mean a matrix. Outputs are compared with
 * hand-worked products, including the case where outputs share storage with inputs, and bad
 * layouts must be refused at init.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "blocks.h"
#include "init_refusal.hpp"

namespace {

using orvel_test::BlockUnderTest;

TEST(Gain, ScalarGainScalesEveryInput) {
  BlockUnderTest b({2, 0.5, -INFINITY, NAN}, {0, 0, 0, 0}, {-3}, {0, 0});
  orvel_test::init_accepted(gain, b);
  // Changed after init, so -12 shows that the input is read at the output call; the 2 present at
  // init would give -6.
  b.input(0) = 4;
  gain(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), -12);
  EXPECT_EQ(b.output(1), -1.5);
  EXPECT_EQ(b.output(2), INFINITY);
  EXPECT_TRUE(std::isnan(b.output(3)));
}

struct MatrixCase { int rows, cols; std::vector<double> k, u, expected; };

// K is stored row by row. In the first case the rows give 1 - 2 + 6 = 5 and 4 - 5 + 12 = 11.
TEST(Gain, MatrixGainIsTheRowByColumnProduct) {
  const MatrixCase cases[] = {
      {2, 3, {1, 2, 3, 4, 5, 6}, {1, -1, 2}, {5, 11}},
      {1, 2, {0.5, -0.25}, {4, 8}, {0}},
      {3, 1, {1, -2, 0.5}, {6}, {6, -12, 3}},
      {2, 2, {0, 1, 1, 0}, {7, -9}, {-9, 7}} /* a swap */,
      {2, 5, {1, 2, 3, 4, 5, -1, -1, -1, -1, -1}, {1, 1, 1, 1, 2}, {20, -6}} /* past the unrolled sizes */};
  for (const auto& c : cases) {
    BlockUnderTest b(c.u, std::vector<double>(c.rows, 99), c.k, {c.rows, c.cols});
    orvel_test::init_accepted(gain, b);
    // Puts the marker back after init, so the values checked must come from the output call.
    std::fill_n(&b.output(0), c.rows, 99);
    gain(FLAG_OUTPUT, b.record());
    for (int r = 0; r < c.rows; ++r) EXPECT_EQ(b.output(r), c.expected[r]) << c.rows << "x" << c.cols << " row " << r;
    gain(FLAG_END, b.record());
  }
}

TEST(Gain, MatrixGainReadsEveryInputBeforeWritingAnOutput) {
  for (int cols : {2, 6}) {  // an unrolled size and the general one
    std::vector<double> k(2 * cols, 0.0), u(cols, 0.0);
    k[1] = 1;         // y0 = u1
    k[cols] = 1;      // y1 = u0
    u[0] = 7;
    u[1] = -9;
    BlockUnderTest b(u, {0, 0}, k, {2, cols});
    orvel_test::init_accepted(gain, b);
    python_block* r = b.record();
    // Outputs now overwrite inputs. Writing y0 = -9 before reading u0 would make y1 -9 as well,
    // instead of 7.
    r->y[0] = r->u[0];  // each output drives the signal of an input
    r->y[1] = r->u[1];
    gain(FLAG_OUTPUT, r);
    EXPECT_EQ(b.input(0), -9) << cols << " columns";
    EXPECT_EQ(b.input(1), 7) << cols << " columns";
    gain(FLAG_END, r);
  }
}

TEST(Gain, RefusesBadParameters) {
  // One zero among rows and cols is neither layout and is refused. Messages are given as fragments
  // of the text.
  orvel_test::expect_refusals(gain, "gain", {
      {"no layout", {1}, {0}, {2}, {}, "", "expects 2 integer parameters (rows, cols), the model gives 0"},
      {"rows without cols", {1}, {0}, {2}, {2, 0}, "", "parameters rows and cols (intPar[0], intPar[1]) are 2 and 0"},
      {"negative rows", {1}, {0}, {2}, {-1, -1}, "", "are -1 and -1"},
      {"scalar with two entries", {1}, {0}, {2, 3}, {0, 0}, "", "parameter K (realPar) has 2 entries, a scalar gain needs 1"},
      {"matrix short of entries", {1, 2, 3}, {0, 0}, {1, 2, 3, 4, 5}, {2, 3}, "", "has 5 entries, the rows x cols matrix needs 6"},
      {"matrix over the wrong inputs", {1, 2}, {0, 0}, {1, 2, 3, 4, 5, 6}, {2, 3}, "", "expects 3 inputs and 2 outputs, the model gives 2 and 2"},
      {"scalar with fewer outputs", {1, 2}, {0}, {2}, {0, 0}, "", "as many outputs as inputs"},
      {"NaN entry", {1, 2}, {0}, {1, NAN}, {1, 2}, "", "parameter K (realPar[1]) is nan"}});
}

}  // namespace
