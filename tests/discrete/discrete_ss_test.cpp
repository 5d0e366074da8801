#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "block_steps.hpp"
#include "blocks.h"

namespace {

using orvel_test::BlockUnderTest;

TEST(DiscreteSs, TwoStatesTwoOutputsByHand) {
  // A = [1 0.5; 0 0.5], B = [0; 1], C = I, D = [0; 2], x0 = [1; 2], u = 1:
  //   k=0: y = (1, 2 + 2) ; x = (1 + 0.5*2, 0.5*2 + 1) = (2, 2)
  //   k=1: y = (2, 4)     ; x = (3, 2)
  //   k=2: y = (3, 4)     ; x = (4, 2)
  BlockUnderTest b({1}, {0, 0}, {1, 0.5, 0, 0.5, /*B*/ 0, 1, /*C*/ 1, 0, 0, 1, /*D*/ 0, 2, /*x0*/ 1, 2},
                   {2});
  orvel_test::init_ok(discrete_ss, b);
  EXPECT_EQ(orvel_test::period(discrete_ss, b, {1}), (std::vector<double>{1, 4}));
  EXPECT_EQ(orvel_test::period(discrete_ss, b, {1}), (std::vector<double>{2, 4}));
  EXPECT_EQ(orvel_test::period(discrete_ss, b, {1}), (std::vector<double>{3, 4}));
  discrete_ss(FLAG_END, b.record());
  EXPECT_EQ(b.record()->ptrPar, nullptr);
}

TEST(DiscreteSs, CompanionFormImpulseFollowsTheClosedForm) {
  // x(k+1) = [2 r cos w, -r^2; 1, 0] x + [1; 0] u, y = [1 0] x: the impulse
  // response is h(k-1) of 1 / (1 - 2 r cos w z^-1 + r^2 z^-2), one period late.
  const double r = 0.8, w = 0.5;
  BlockUnderTest b({0}, {0}, {2 * r * std::cos(w), -r * r, 1, 0, 1, 0, 1, 0, 0, 0, 0}, {2});
  std::vector<double> u(60, 0.0);
  u[0] = 1;
  const auto y = orvel_test::run(discrete_ss, b, u);
  EXPECT_EQ(y[0], 0);
  for (int k = 1; k < 60; ++k)
    EXPECT_NEAR(y[k], std::pow(r, k - 1) * std::sin(k * w) / std::sin(w), 1e-12) << "k " << k;
}

TEST(DiscreteSs, TwoInputsAndTheInputHeldForTheUpdate) {
  // One state x(k+1) = 0.5 x + u0 - u1, y = x + 0.25 u1, x0 = 0.
  BlockUnderTest b({0, 0}, {0}, {0.5, 1, -1, 1, 0, 0.25, 0}, {1});
  orvel_test::init_ok(discrete_ss, b);
  b.input(0) = 4;
  b.input(1) = 2;
  discrete_ss(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), 0.5);
  b.input(1) = 1000;  // written by a later block before the update
  discrete_ss(FLAG_UPDATE, b.record());
  b.input(1) = 2;
  discrete_ss(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), 2 + 0.5);  // x = 4 - 2 from the held inputs, + 0.25 * 2
  discrete_ss(FLAG_END, b.record());
}

TEST(DiscreteSs, AnInputWithAZeroColumnOfDIsReadByTheUpdate) {
  // x(k+1) = 0.5 x + u0 + u1, y = x + 0.25 u1: u0 does not reach y, so a
  // writer ordered after the block sets it before the update.
  BlockUnderTest b({0, 0}, {0}, {0.5, 1, 1, 1, 0, 0.25, 0}, {1});
  orvel_test::init_ok(discrete_ss, b);
  b.input(0) = 4;
  b.input(1) = 2;
  discrete_ss(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), 0.5);
  b.input(0) = 8;     // its writer runs after the block
  b.input(1) = 1000;  // held: the output read it
  discrete_ss(FLAG_UPDATE, b.record());
  discrete_ss(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), 8 + 2 + 0.25 * 1000);
  discrete_ss(FLAG_END, b.record());
}

}  // namespace
