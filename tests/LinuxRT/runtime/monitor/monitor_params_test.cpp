// Which parameters a page may write and which values, over a table laid
// out as the generator writes one (names: param_names_test).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "params.hpp"

namespace {

// Asks param_name, write_refusal and value_refusal about a small hand-made table, with no block
// running. The value arrays and the info rows belong together by position, and the table-driven
// cases pick an entry by block, by real or integer array, and by index. An empty refusal text
// means the write or the value is allowed.
double pid_real[] = {1.0, 0.1, 0.0, 2e-4, 4.0, 5.0, 6.0, 7.0};
int pid_int[] = {0, 4};
double plain_real[] = {3.0};
int plain_int[] = {1};
// Eight rows for the eight values of pid_real. A fills positions 4 to 7, and its last element has
// no live flag, so flags count per element and not per parameter.
const orvel_param_info pid_real_info[] = {
    {"Kp", 0, 1, ORVEL_PARAM_LIVE}, {"Ki", 0, 1, ORVEL_PARAM_LIVE},
    {"state", 0, 1, ORVEL_PARAM_FIXED}, {"h", 0, 1, ORVEL_PARAM_FIXED},
    {"A", 0, 4, ORVEL_PARAM_LIVE}, {"A", 1, 4, ORVEL_PARAM_LIVE},
    {"A", 2, 4, ORVEL_PARAM_LIVE}, {"A", 3, 4, 0}};
const orvel_param_info pid_int_info[] = {{"mode", 0, 1, ORVEL_PARAM_LIVE}, {"n", 0, 1, ORVEL_PARAM_FIXED}};
// The second block has no info rows. Its parameters then get names made from the array and index,
// real[0] and int[0], and only the real one can be written.
const orvel_block_info blocks[] = {
    {"pi.speed", "discretePID", nullptr, pid_real, 8, pid_int, 2, "", pid_real_info, pid_int_info, 0, 0},
    {"plain", "constant", nullptr, plain_real, 1, plain_int, 1, "", nullptr, nullptr, 0, 0},
};
const orvel_model_table table = {"m", 0.0002, 2, blocks, 0, nullptr, 0, nullptr};

// position counts through the whole real or integer array: position 6 is A[2], because A starts at
// 4.
struct WriteCase {
  int block;
  bool is_int;
  int position;
  const char* name;
  bool writable;
};
class Writable : public ::testing::TestWithParam<WriteCase> {};

TEST_P(Writable, LiveUnlessFixedOrReadAtInitOnly) {
  const auto c = GetParam();
  const auto& b = blocks[c.block];
  EXPECT_EQ(orvel::monitor::param_name(b, c.is_int, c.position), c.name);
  // Only whether there is a refusal is compared, not its wording.
  EXPECT_EQ(orvel::monitor::write_refusal(b, c.is_int, c.position).empty(), c.writable);
}
INSTANTIATE_TEST_SUITE_P(Cases, Writable,
                         ::testing::Values(WriteCase{0, false, 0, "Kp", true},
                                           WriteCase{0, false, 2, "state", false},
                                           WriteCase{0, false, 6, "A[2]", true},
                                           WriteCase{0, false, 7, "A[3]", false},  // read at init only
                                           WriteCase{0, true, 0, "mode", true},
                                           WriteCase{0, true, 1, "n", false},
                                           WriteCase{1, false, 0, "real[0]", true},
                                           WriteCase{1, true, 0, "int[0]", false}));

struct ValueCase {
  bool is_int;
  double value;
  bool acceptable;
};
class Values : public ::testing::TestWithParam<ValueCase> {};

TEST_P(Values, FiniteAndForIntegersWhole) {
  EXPECT_EQ(orvel::monitor::value_refusal(GetParam().is_int, GetParam().value).empty(),
            GetParam().acceptable);
}
constexpr double kInf = std::numeric_limits<double>::infinity();
// Integers must fit 32 bits: -2147483648 and 2147483647 are the ends, and 2147483648 is one too
// many. The same rule refuses 2.5, though as a real it would be finite and fine.
INSTANTIATE_TEST_SUITE_P(
    Cases, Values,
    ::testing::Values(ValueCase{false, 1e300, true}, ValueCase{false, -0.0, true},
                      ValueCase{false, std::nan(""), false}, ValueCase{false, kInf, false},
                      ValueCase{false, -kInf, false}, ValueCase{true, 5, true},
                      ValueCase{true, -2147483648.0, true}, ValueCase{true, 2147483647.0, true},
                      ValueCase{true, 2147483648.0, false}, ValueCase{true, 2.5, false},
                      ValueCase{true, std::nan(""), false}));

}  // namespace
