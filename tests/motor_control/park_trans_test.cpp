/*
 * Checks the forward and inverse Park blocks through their dispatchers, which take a phase flag
 * and a record. The parameterised cases compare both outputs with exact doubles in the phases that
 * compute, and check that the other flags leave the outputs alone. A separate test builds its
 * record by hand so that one output shares storage with an input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blocks.h"
#include "block_under_test.hpp"
#include "protocol_checks.hpp"

namespace {

using orvel_test::BlockUnderTest;
using orvel_test::Dispatcher;

struct ParkCase {
  std::string name;
  Dispatcher block;
  std::vector<double> in, expected;
};
void PrintTo(const ParkCase& c, std::ostream* os) { *os << c.name; }
class CommonPark : public ::testing::TestWithParam<ParkCase> {};

TEST_P(CommonPark, InitOutputAndEndGiveExactResults) {
  const auto& c = GetParam();
  for (int flag : {FLAG_INIT, FLAG_OUTPUT, FLAG_END}) {
    // A fresh block for each flag puts -777 back in both outputs, so a flag that computes nothing
    // cannot pass on the results of the one before.
    BlockUnderTest b(c.in, {-777, -777});
    c.block(flag, b.record());
    EXPECT_EQ(b.output(0), c.expected[0]) << "flag " << flag;
    EXPECT_EQ(b.output(1), c.expected[1]) << "flag " << flag;
  }
}

TEST_P(CommonPark, UpdateAndUnknownFlagsLeaveTheOutputs) {
  const auto& c = GetParam();
  BlockUnderTest b(c.in, {-777, -777});
  orvel_test::expect_flags_ignored(c.block, b, {FLAG_UPDATE, 0, 5, -1});
}

// cos 0.5 = 0.8775825618903728, sin 0.5 = 0.479425538604203 (library values).
INSTANTIATE_TEST_SUITE_P(
    Cases, CommonPark,
    ::testing::Values(ParkCase{"forward_angle_0", forward_park, {1, 2, 0}, {1, 2}},
                      ParkCase{"forward", forward_park, {1, 2, 0.5},
                               {1.8364336390987788, 1.2757395851765425}},
                      ParkCase{"forward_negative_angle", forward_park, {1, 2, -2.0},
                               {-2.234741690198506, 0.0770037537313969}},
                      ParkCase{"inverse_angle_0", inverse_park, {1, 2, 0}, {1, 2}},
                      ParkCase{"inverse", inverse_park, {1, 2, 0.5},
                               {-0.08126851531803325, 2.2345906623849485}},
                      ParkCase{"inverse_negative_angle", inverse_park, {1, 2, -2.0},
                               {1.402448017104221, -1.7415910999199666}}),
    [](const auto& i) { return i.param.name; });

// When the first output is wired back into an input, the second output sees
// the value just written.
TEST(CommonPark, SecondOutputReadsTheInputsAfterTheFirstIsWritten) {
  struct Chain {
    Dispatcher block;
    int aliased_input;
    double expected_second;
  };
  for (const Chain& c : {Chain{forward_park, 1, 1.1321965991377634},
                         Chain{inverse_park, 0, 1.7162029220528334}}) {
    // The forward block writes 1.83643 over the input 2, so its second output is 1.83643 * 0.87758
    // - 1 * 0.47943 = 1.13220. With the old 2 it would be 1.27574.
    double s[3] = {1, 2, 0.5}, second = 0;
    void* u[] = {&s[0], &s[1], &s[2]};
    // The first output pointer is the address of an input slot, which makes the order of the two
    // writes visible.
    void* y[] = {&s[c.aliased_input], &second};
    int nx[2] = {0, 0};
    python_block rec{};
    rec.nin = 3;
    rec.nout = 2;
    rec.nx = nx;
    rec.u = u;
    rec.y = y;
    rec.str = const_cast<char*>("");
    c.block(FLAG_OUTPUT, &rec);
    EXPECT_EQ(second, c.expected_second);
  }
}

}  // namespace
