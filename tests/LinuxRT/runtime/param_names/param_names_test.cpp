// The one resolver of parameter names (-P, -L and the monitor), over a
// table laid out as the generator writes one: what each form finds, the
// longest block name that matches, and one message per mistake.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "param_names.hpp"

namespace {

// Entry k here is described by entry k of pid_real_info, so both need eight entries in the same
// order. The tests compare positions, not these values.
double pid_real[] = {1.0, 0.1, 0.0, 2e-4, 4.0, 5.0, 6.0, 7.0};
int pid_int[] = {0, 4};
double plain_real[] = {3.0};
int plain_int[] = {1};
double drive_real[] = {9.0};
// An array parameter takes one row per entry, each with its index and the entry count. A[2] is the
// row {"A", 2, 4} at position 6, because four scalars come before A.
const orvel_param_info pid_real_info[] = {
    {"Kp", 0, 1, ORVEL_PARAM_LIVE}, {"Ki", 0, 1, ORVEL_PARAM_LIVE},
    {"state", 0, 1, ORVEL_PARAM_FIXED}, {"h", 0, 1, ORVEL_PARAM_FIXED},
    {"A", 0, 4, ORVEL_PARAM_LIVE}, {"A", 1, 4, ORVEL_PARAM_LIVE},
    {"A", 2, 4, ORVEL_PARAM_LIVE}, {"A", 3, 4, ORVEL_PARAM_LIVE}};
const orvel_param_info pid_int_info[] = {{"mode", 0, 1, ORVEL_PARAM_LIVE}, {"n", 0, 1, ORVEL_PARAM_FIXED}};
const orvel_param_info drive_real_info[] = {{"pid", 0, 1, ORVEL_PARAM_LIVE}};
// "drive" and "drive.pid" both exist, and "drive" has a parameter "pid":
// "drive.pid.Kp" is the PID's Kp, "drive.pid" the drive's own parameter.
const orvel_block_info blocks[] = {
    {"drive", "constant", nullptr, drive_real, 1, nullptr, 0, "", drive_real_info, nullptr, 0, 0},
    {"drive.pid", "discretePID", nullptr, pid_real, 8, pid_int, 2, "", pid_real_info, pid_int_info, 0, 0},
    {"plain", "constant", nullptr, plain_real, 1, plain_int, 1, "", nullptr, nullptr, 0, 0},
};
// The 3 is the number of rows in `blocks`; a row added there is not seen until this count follows.
const orvel_model_table table = {"m", 0.0002, 3, blocks, 0, nullptr, 0, nullptr};

struct ResolveCase {
  const char* path;
  // The index into `blocks`: 0 is drive, 1 is drive.pid, 2 is plain.
  int block;  // -1: refused with exactly `error`
  bool is_int;
  // Counts within the block's real or int array, whichever is_int selects, and not within the
  // named array: drive.pid.A[3] is position 7.
  int position;
  const char* error;
};
// Makes a failed case print its path instead of the raw bytes of the struct.
void PrintTo(const ResolveCase& c, std::ostream* os) { *os << c.path; }
class Resolve : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(Resolve, FindsTheEntryOrSaysWhy) {
  const auto c = GetParam();
  const orvel::names::ParamIndex index(table);
  orvel::names::ParamRef ref;
  std::string error;
  const bool ok = index.resolve(c.path, ref, error);
  // For a refused path the message must match in full, and `ref` is not looked at.
  if (c.block < 0) {
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, c.error);
    return;
  }
  // Stops here on a refusal, since `ref` would then say nothing about the path, and prints the
  // resolver's own message.
  ASSERT_TRUE(ok) << error;
  EXPECT_EQ(ref.block, c.block);
  EXPECT_EQ(ref.is_int, c.is_int);
  EXPECT_EQ(ref.position, c.position);
}
// When a longer name is no block, a shorter one is tried: "drive.pidx.Kp" falls back to drive, and
// the message gives "pidx.Kp" as the parameter. When no prefix is a block, the message names
// everything before the last dot, as in "no.such.block". The forms real[k] and int[k] also reach
// entries without a name, which is all that plain has.
INSTANTIATE_TEST_SUITE_P(
    Cases, Resolve,
    ::testing::Values(
        ResolveCase{"drive.pid.Kp", 1, false, 0, ""},  // the longest block name wins
        ResolveCase{"drive.pid", 0, false, 0, ""},     // the shorter one, where the longer is no block
        ResolveCase{"drive.real[0]", 0, false, 0, ""},
        ResolveCase{"drive.pid.Ki", 1, false, 1, ""},
        ResolveCase{"drive.pid.A[0]", 1, false, 4, ""},
        ResolveCase{"drive.pid.A[3]", 1, false, 7, ""},
        ResolveCase{"drive.pid.real[5]", 1, false, 5, ""},
        ResolveCase{"drive.pid.mode", 1, true, 0, ""},
        ResolveCase{"drive.pid.int[1]", 1, true, 1, ""},
        ResolveCase{"plain.real[0]", 2, false, 0, ""},
        ResolveCase{"plain.int[0]", 2, true, 0, ""},
        ResolveCase{"drive.pid.Kp[0]", 1, false, 0, ""},  // a scalar is entry 0 of itself
        ResolveCase{"drive.pid.A", -1, false, 0, "drive.pid.A has 4 entries: name one as drive.pid.A[i]"},
        ResolveCase{"drive.pid.A[4]", -1, false, 0, "drive.pid.A has 4 entries; there is no [4]"},
        ResolveCase{"drive.pid.Kp[1]", -1, false, 0, "drive.pid.Kp has 1 entries; there is no [1]"},
        ResolveCase{"drive.pid.real[8]", -1, false, 0,
                    "block \"drive.pid\" (discretePID) has 8 real parameters; there is no real[8]"},
        ResolveCase{"plain.int[1]", -1, false, 0,
                    "block \"plain\" (constant) has 1 int parameters; there is no int[1]"},
        ResolveCase{"drive.pid.A[-1]", -1, false, 0, "\"A[-1]\" is not a parameter name of the form NAME or NAME[i]"},
        ResolveCase{"drive.pid.A[x]", -1, false, 0, "\"A[x]\" is not a parameter name of the form NAME or NAME[i]"},
        ResolveCase{"drive.pid.A[1", -1, false, 0, "\"A[1\" is not a parameter name of the form NAME or NAME[i]"},
        ResolveCase{"drive.pid.[1]", -1, false, 0, "\"[1]\" is not a parameter name of the form NAME or NAME[i]"},
        ResolveCase{"drive.pid.Kd", -1, false, 0,
                    "block \"drive.pid\" (discretePID) has no parameter \"Kd\" (names: Kp, Ki, state, h, A, mode, n)"},
        ResolveCase{"plain.Value", -1, false, 0,
                    "block \"plain\" (constant) has no parameter \"Value\" (names: none by name)"},
        ResolveCase{"nothing.Kp", -1, false, 0, "the model has no block \"nothing\""},
        ResolveCase{"drive.pidx.Kp", -1, false, 0,
                    "block \"drive\" (constant) has no parameter \"pidx.Kp\" (names: pid)"},
        ResolveCase{"no.such.block.Kp", -1, false, 0, "the model has no block \"no.such.block\""},
        ResolveCase{"Kp", -1, false, 0, "\"Kp\" is not of the form BLOCK.PARAM"},
        ResolveCase{".Kp", -1, false, 0, "\".Kp\" is not of the form BLOCK.PARAM"},
        ResolveCase{"", -1, false, 0, "\"\" is not of the form BLOCK.PARAM"},
        ResolveCase{"drive.pid.", -1, false, 0, "\"drive.pid.\" is not of the form BLOCK.PARAM"}));

TEST(ParamNames, ShownNamesResolveBackToTheirEntry) {
  // Every entry's shown name, in front of its block's name, finds that entry.
  const orvel::names::ParamIndex index(table);
  // Covers the real and the int entries of each block. plain has no info arrays, so the shown
  // names of nameless entries are tested too.
  for (int b = 0; b < table.nblocks; ++b)
    for (const bool is_int : {false, true}) {
      const int count = is_int ? blocks[b].int_count : blocks[b].real_count;
      for (int k = 0; k < count; ++k) {
        const std::string path =
            std::string(blocks[b].name) + "." + orvel::names::param_name(blocks[b], is_int, k);
        orvel::names::ParamRef ref;
        std::string error;
        ASSERT_TRUE(index.resolve(path, ref, error)) << path << ": " << error;
        EXPECT_EQ(ref.block, b) << path;
        EXPECT_EQ(ref.is_int, is_int) << path;
        EXPECT_EQ(ref.position, k) << path;
      }
    }
}

// A hostile path: hundreds of thousands of dots, brackets and bytes no name
// holds. Each is refused with its message (a lookup per prefix would take
// hours on the first one).
TEST(ParamNames, HostilePathsAreRefusedWithTheirMessage) {
  const orvel::names::ParamIndex index(table);
  orvel::names::ParamRef ref;
  std::string error;
  const std::string dots(400000, '.');
  // The first dot ends the block name "drive"; the other 399999 and "Kp" are taken as the
  // parameter, hence substr(1) in the message.
  EXPECT_FALSE(index.resolve("drive" + dots + "Kp", ref, error));
  // "drive" is a block, and what follows its dot no parameter.
  EXPECT_EQ(error, "block \"drive\" (constant) has no parameter \"" + dots.substr(1) + "Kp\" (names: pid)");
  EXPECT_FALSE(index.resolve("nothing" + dots + "Kp", ref, error));
  // No prefix is a block here, so the last dot is the separator and the message keeps the 399999
  // before it.
  EXPECT_EQ(error, "the model has no block \"nothing" + dots.substr(1) + "\"");
  // Gives "drive.drive. ... .pid". "drive.drive" is no block, so the longest match is the first
  // "drive", and substr(6) below drops that name and its dot.
  const std::string many = [] {
    std::string p;
    for (int i = 0; i < 100000; ++i) p += "drive.";
    return p + "pid";
  }();
  EXPECT_FALSE(index.resolve(many, ref, error));
  EXPECT_EQ(error, "block \"drive\" (constant) has no parameter \"" + many.substr(6) + "\" (names: pid)");
  constexpr char kBinary[] = "drive.pid.K\0p\xff[0]";
  // The explicit length keeps the zero byte inside the path, where a plain C string would end; the
  // - 1 leaves out only the terminator. The expected message must hold the zero as well, and it
  // shows the name without its [0].
  const std::string binary(kBinary, sizeof kBinary - 1);
  EXPECT_FALSE(index.resolve(binary, ref, error));
  EXPECT_EQ(error, "block \"drive.pid\" (discretePID) has no parameter \"K" + std::string(1, '\0') +
                       "p\xff\" (names: Kp, Ki, state, h, A, mode, n)");
  // Twenty nines do not fit in 64 bits. The path has to be refused as malformed, not wrapped round
  // to some small index that exists.
  EXPECT_FALSE(index.resolve("drive.pid.A[99999999999999999999]", ref, error));
  EXPECT_EQ(error, "\"A[99999999999999999999]\" is not a parameter name of the form NAME or NAME[i]");
}

TEST(ParamNames, TheFirstOfTwoBlocksWithOneNameIsFound) {
  // The twins differ only in their value array, so the returned index is what tells them apart.
  const orvel_block_info twins[] = {
      {"x", "constant", nullptr, plain_real, 1, nullptr, 0, "", nullptr, nullptr, 0, 0},
      {"x", "constant", nullptr, drive_real, 1, nullptr, 0, "", nullptr, nullptr, 0, 0}};
  const orvel_model_table t = {"m", 1e-3, 2, twins, 0, nullptr, 0, nullptr};
  EXPECT_EQ(orvel::names::ParamIndex(t).block("x"), 0);
  EXPECT_EQ(orvel::names::ParamIndex(t).block("y"), -1);
}

}  // namespace
