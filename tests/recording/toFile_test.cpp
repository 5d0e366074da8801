/*
 * Drives the toFile dispatcher through init, output and end on hand-built records in a temporary
 * directory, then compares the CSV file left there, either as exact text or as doubles parsed
 * back. The run time and the recording cap are shared by the whole process, so tests set them
 * before the calls that depend on them and the fixture puts them back to zero. Further tests cover
 * the parsing of cap sizes, the cap option, and the messages for a failed write or a file that
 * cannot be created.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "blocks.h"
#include "block_under_test.hpp"
#include "fake_services.hpp"
#include "orvel_recording.h"
#include "protocol_checks.hpp"
#include "temp_working_dir.hpp"

namespace {

using orvel_test::BlockUnderTest;
using orvel_test::read_file;
using Rows = std::vector<std::vector<double>>;

// A separator at the very end adds no empty part: "a\nb\n" gives two parts, so the newline that
// ends a file does not count as another row.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, sep)) parts.push_back(part);
  return parts;
}

// Data rows of a recording; every field must read back completely.
Rows data_rows(const std::string& text) {
  Rows rows;
  auto lines = split(text, '\n');
  // Starts at 1 to skip the header, so k + 1 in the message below is the line number counted from
  // one.
  for (std::size_t k = 1; k < lines.size(); ++k) {
    std::vector<double> row;
    for (const auto& field : split(lines[k], ',')) {
      char* end = nullptr;
      row.push_back(std::strtod(field.c_str(), &end));
      // strtod stops at the first character it cannot use, so end points at the terminator only
      // when the whole field was a number.
      EXPECT_EQ(*end, '\0') << "field '" << field << "' of line " << k + 1;
    }
    rows.push_back(row);
  }
  return rows;
}

// Compares bytes because == holds 0 and -0 equal. Two NaNs pass whatever their bits, as the text
// does not carry a NaN's payload.
bool same_bits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

// Gives each test an empty directory and resets the shared run time and cap afterwards, so neither
// reaches the next test; a cap of 0 means no cap.
struct ToFile : ::testing::Test {
  orvel_test::TempWorkingDir dir;
  ~ToFile() override {
    orvel_test::set_run_time(0);
    orvel_recording_set_cap(0);
  }
};

TEST_F(ToFile, WritesAHeaderAndOneRowPerOutputCallWithTheModelTime) {
  BlockUnderTest b({0, 0}, {}, {}, {}, "plot1");
  toFile(FLAG_INIT, b.record());
  double t = 0;
  for (int k = 0; k < 5; ++k) {
    orvel_test::set_run_time(t);
    b.input(0) = k * 0.5;
    // k is an integer, so -k for k = 0 is plain 0 and the first row reads 0, not -0.
    b.input(1) = -k;
    toFile(FLAG_OUTPUT, b.record());
    // The time is summed step by step, not computed as k * 0.0002, and the rounding shows: the
    // fourth row must read 0.0006000000000000001.
    t += 0.0002;
  }
  orvel_test::set_run_time(t);
  toFile(FLAG_END, b.record());
  EXPECT_EQ(b.record()->ptrPar, nullptr);

  const std::string text = read_file(dir.path() / "plot1.csv");
  EXPECT_EQ(text.substr(0, text.find('\n') + 1), "time,u1,u2\n");
  EXPECT_EQ(text, "time,u1,u2\n0,0,0\n0.0002,0.5,-1\n0.0004,1,-2\n0.0006000000000000001,1.5,-3\n"
                  "0.0008,2,-4\n");
}

// Every value must read back as the very same double.
TEST_F(ToFile, ValuesKeepFullDoublePrecision) {
  // Covers the edges of the format: a negative zero, the smallest subnormal (5e-324), the largest
  // finite double, the smallest normal magnitude, both infinities and NaN, beside ordinary
  // fractions that need up to 17 digits.
  const std::vector<double> values = {0.1,      1.0 / 3,  -0.0,     1e-300, 5e-324,
                                      1.7976931348623157e308, -2.2250738585072014e-308,
                                      0.1220703125, INFINITY, -INFINITY,
                                      std::numeric_limits<double>::quiet_NaN(), 46.87499999999999};
  BlockUnderTest b(values, {}, {}, {}, "precise");
  toFile(FLAG_INIT, b.record());
  orvel_test::set_run_time(0.30000000000000004);
  toFile(FLAG_OUTPUT, b.record());
  toFile(FLAG_END, b.record());
  const Rows rows = data_rows(read_file(dir.path() / "precise.csv"));
  ASSERT_EQ(rows.size(), 1u);
  // The time takes the first column, so the value at index i is found in column i + 1.
  ASSERT_EQ(rows[0].size(), values.size() + 1);
  EXPECT_EQ(rows[0][0], 0.30000000000000004);
  for (std::size_t i = 0; i < values.size(); ++i)
    EXPECT_TRUE(same_bits(rows[0][i + 1], values[i])) << "column " << i + 1 << ": " << values[i];
}

TEST_F(ToFile, RowsAreBufferedAndAllArriveAtEnd) {
  BlockUnderTest b({0, 0, 0}, {}, {}, {}, "plot2");
  toFile(FLAG_INIT, b.record());
  for (int k = 0; k < 100; ++k) toFile(FLAG_OUTPUT, b.record());
  // Zero bytes means that even the header is still waiting in the buffer.
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "plot2.csv"), 0u)
      << "a hundred rows must not have been written one by one";

  // Enough rows to fill the buffer many times over.
  const int total = 30000;
  double t = 0;
  // Continues at 100, because the rows written above count towards the total; their contents are
  // not compared later.
  for (int k = 100; k < total; ++k) {
    orvel_test::set_run_time(t);
    b.input(0) = k;
    b.input(1) = std::sin(k);
    b.input(2) = 1.0 / (k + 1);
    toFile(FLAG_OUTPUT, b.record());
    t += 0.0002;
  }
  toFile(FLAG_END, b.record());
  const Rows rows = data_rows(read_file(dir.path() / "plot2.csv"));
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(total));
  // Repeats the same additions as the writing loop, so the times can be compared exactly; a
  // product such as (k - 100) * 0.0002 could differ in the last bit.
  t = 0;
  for (int k = 100; k < total; ++k) {
    const auto& r = rows[k];
    ASSERT_EQ(r.size(), 4u) << "row " << k;
    ASSERT_EQ(r[0], t);
    ASSERT_EQ(r[1], k);
    ASSERT_EQ(r[2], std::sin(k));
    ASSERT_EQ(r[3], 1.0 / (k + 1));
    t += 0.0002;
  }
}

// Two smallest recordings: a header without rows, and a record without inputs, whose rows hold
// nothing but the time.
TEST_F(ToFile, EndWithoutOutputLeavesTheHeaderAndNoInputsRecordTheTimeOnly) {
  BlockUnderTest empty({1}, {}, {}, {}, "empty");
  toFile(FLAG_INIT, empty.record());
  toFile(FLAG_END, empty.record());
  EXPECT_EQ(read_file(dir.path() / "empty.csv"), "time,u1\n");

  BlockUnderTest clock({}, {}, {}, {}, "clock");
  toFile(FLAG_INIT, clock.record());
  orvel_test::set_run_time(1.5);
  toFile(FLAG_OUTPUT, clock.record());
  toFile(FLAG_END, clock.record());
  EXPECT_EQ(read_file(dir.path() / "clock.csv"), "time\n1.5\n");
}

// The new recording is shorter than the old contents, so any leftover tail would show in the
// comparison. The row's time is 0 because no run time is set here.
TEST_F(ToFile, AnExistingFileIsReplaced) {
  { std::ofstream old(dir.path() / "plot3.csv"); old << "old contents that are much longer\n"; }
  BlockUnderTest b({2}, {}, {}, {}, "plot3");
  toFile(FLAG_INIT, b.record());
  toFile(FLAG_OUTPUT, b.record());
  toFile(FLAG_END, b.record());
  EXPECT_EQ(read_file(dir.path() / "plot3.csv"), "time,u1\n0,2\n");
}

// The record has never been through init, so even FLAG_OUTPUT must be ignored, and no file may
// appear.
TEST_F(ToFile, EndBeforeInitAndUnknownFlagsAreHarmless) {
  BlockUnderTest b({2}, {}, {}, {}, "never");
  toFile(FLAG_END, b.record());
  orvel_test::expect_flags_ignored(toFile, b, {FLAG_OUTPUT, FLAG_UPDATE, 0, 5, -1});
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "never.csv"));
}

// Text is made once and reused: the time for every recorder of a period,
// an input's text while its value keeps the same bits. The files must read
// as if every field were formatted afresh: -0 after 0, a NaN after a NaN of
// the other sign, the same time in two recorders and in two rows.
TEST_F(ToFile, ReusedTextIsTheTextOfTheValueItStandsFor) {
  BlockUnderTest a({0, 0}, {}, {}, {}, "a"), b({0}, {}, {}, {}, "b");
  toFile(FLAG_INIT, a.record());
  toFile(FLAG_INIT, b.record());
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Period {
    double t, a1, a2, b1;
  };
  // Neighbouring rows differ where a careless reuse would go wrong: a2 goes from -0 to 0, which ==
  // calls equal; a1 goes from NaN to -NaN; the time 0.0002 comes twice; and the last two times are
  // adjacent doubles, 1.5 and 1.5000000000000002.
  const Period periods[] = {{0, 0.1, -0.0, 0.1},
                            {0.0002, 0.1, 0.0, -0.0},
                            {0.0002, nan, 0.0, 1e-05},
                            {0.30000000000000004, -nan, 1e-05, 1e-05},
                            {1.5, 0.1, 1e-05, 0.1},
                            {1.5000000000000002, 0.1, 1e-05, 0.1}};
  // Both recorders run in each period before the time moves on, so the second one meets a time
  // whose text the first has just needed.
  for (const Period& p : periods) {
    orvel_test::set_run_time(p.t);
    a.input(0) = p.a1;
    a.input(1) = p.a2;
    b.input(0) = p.b1;
    toFile(FLAG_OUTPUT, a.record());
    toFile(FLAG_OUTPUT, b.record());
  }
  toFile(FLAG_END, a.record());
  toFile(FLAG_END, b.record());
  EXPECT_EQ(read_file(dir.path() / "a.csv"),
            "time,u1,u2\n0,0.1,-0\n0.0002,0.1,0\n0.0002,nan,0\n0.30000000000000004,-nan,1e-05\n"
            "1.5,0.1,1e-05\n1.5000000000000002,0.1,1e-05\n");
  EXPECT_EQ(read_file(dir.path() / "b.csv"),
            "time,u1\n0,0.1\n0.0002,-0\n0.0002,1e-05\n0.30000000000000004,1e-05\n1.5,0.1\n"
            "1.5000000000000002,0.1\n");
}

// With a cap, a recording holds the header and the rows that fit whole
// within it; the row that would cross the cap is left out, the file is
// closed, one message names it, and later rows are dropped without another.
struct CapCase {
  // The name serves both as the test's suffix and as its printed form.
  const char* name;
  unsigned long long cap;
  // Whole rows that fit after the 11-byte header. With a cap of 30, the header and two rows take
  // 11 + 6 + 12 = 29 bytes and a third would make 41, so 2 rows stay.
  std::size_t rows_kept;
  bool reached;
};
// GoogleTest finds this overload by the argument's type and prints the name instead of the raw
// bytes of the struct.
void PrintTo(const CapCase& c, std::ostream* os) { *os << c.name; }
class RecordingCap : public ToFile, public ::testing::WithParamInterface<CapCase> {};

TEST_P(RecordingCap, KeepsWholeRowsWithinTheCapAndSaysSoOnce) {
  const CapCase c = GetParam();
  // Set before init, since the header counts towards the cap as well.
  orvel_recording_set_cap(c.cap);
  BlockUnderTest b({0, 0}, {}, {}, {}, "capped");
  ::testing::internal::CaptureStderr();
  toFile(FLAG_INIT, b.record());
  const char* const rows[] = {"0,0,0\n",      "0.0002,1,-1\n", "0.0004,2,-2\n",
                              "0.0006000000000000001,3,-3\n", "0.0008,4,-4\n", "0.001,5,-5\n"};
  // A cap below the 11 header bytes leaves an empty file, because the header is not cut either; 0
  // is excluded as it means no cap.
  std::string all = "time,u1,u2\n", kept = c.cap != 0 && c.cap < all.size() ? "" : all;
  double t = 0;
  for (int k = 0; k < 6; ++k) {
    orvel_test::set_run_time(t);
    b.input(0) = k;
    b.input(1) = -k;
    toFile(FLAG_OUTPUT, b.record());
    // Output calls go on after the cap is reached; their rows enter the full text but not the
    // expected file.
    if (static_cast<std::size_t>(k) < c.rows_kept) kept += rows[k];
    all += rows[k];
    t += 0.0002;
  }
  toFile(FLAG_END, b.record());
  const std::string err = ::testing::internal::GetCapturedStderr();
  const std::string text = read_file(dir.path() / "capped.csv");
  EXPECT_EQ(text, kept);
  if (c.cap != 0) {
    EXPECT_LE(text.size(), c.cap);
  }
  EXPECT_EQ(all.compare(0, text.size(), text), 0) << "a prefix of the whole recording";
  EXPECT_EQ(err, c.reached ? "toFile: \"capped.csv\" reached the recording cap of " +
                                 std::to_string(c.cap) +
                                 " bytes: recording completed and closed, the run goes on\n"
                           : "");
}
// Header 11 bytes; rows of 6, 12, 12, 27, 12 and 11 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordingCap,
    ::testing::Values(CapCase{"header_does_not_fit", 10, 0, true},
                      CapCase{"header_only", 11, 0, true}, CapCase{"one_byte_short_of_a_row", 16, 0, true},
                      CapCase{"header_and_first_row_exactly", 17, 1, true},
                      CapCase{"two_rows_and_a_bit", 30, 2, true},
                      CapCase{"three_rows_and_a_bit", 42, 3, true}, CapCase{"no_cap", 0, 6, false},
                      CapCase{"cap_above_the_recording", 1 << 20, 6, false},
                      CapCase{"exactly_the_whole_recording", 11 + 6 + 12 + 12 + 27 + 12 + 11, 6, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Over many buffers' worth of rows the cap holds just the same: the file ends
// with the last whole row that fits, and the message comes once.
TEST_F(ToFile, TheCapHoldsAcrossBufferFlushes) {
  // Records the same 30000 rows under the given name and returns the file's text, so two
  // recordings can differ only through the cap in force.
  auto record = [&](const char* name) {
    BlockUnderTest b({0, 0, 0}, {}, {}, {}, name);
    toFile(FLAG_INIT, b.record());
    double t = 0;
    for (int k = 0; k < 30000; ++k) {
      orvel_test::set_run_time(t);
      b.input(0) = k;
      b.input(1) = std::sin(k);
      b.input(2) = 1.0 / (k + 1);
      toFile(FLAG_OUTPUT, b.record());
      t += 0.0002;
    }
    toFile(FLAG_END, b.record());
    return read_file(dir.path() / (std::string(name) + ".csv"));
  };
  // Must be recorded before the cap is set, as it is the reference that the capped file has to be
  // a prefix of.
  const std::string whole = record("whole");
  ASSERT_GT(whole.size(), 1000000u);
  // Three buffers make 196608 bytes, so the cap falls inside the fourth and is not met at a
  // buffer's edge.
  const unsigned long long cap = 200000;  // three 64 KiB buffers and a bit
  orvel_recording_set_cap(cap);
  ::testing::internal::CaptureStderr();
  const std::string capped = record("capped");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "toFile: \"capped.csv\" reached the recording cap of 200000 bytes: recording completed "
            "and closed, the run goes on\n");
  ASSERT_LE(capped.size(), cap);
  ASSERT_FALSE(capped.empty());
  EXPECT_EQ(capped.back(), '\n');
  EXPECT_EQ(whole.compare(0, capped.size(), capped), 0);
  // The capped text ends on a row boundary, so the search finds the end of the first row left out.
  // The + 1 turns the newline's index into the file size with that row included, which must exceed
  // the cap.
  const std::size_t next_row_end = whole.find('\n', capped.size());
  EXPECT_GT(next_row_end + 1, cap) << "the next row would have fitted";
}

struct SizeCase {
  const char* text;
  // Zero can mark a refusal because a size of 0 is itself refused.
  unsigned long long bytes;  // 0: refused
};
void PrintTo(const SizeCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
class RecordingSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(RecordingSize, IsReadOrRefused) {
  const SizeCase c = GetParam();
  // A marker value: if it is still there after a refusal, the parser has not touched the caller's
  // variable.
  unsigned long long bytes = 12345;
  const int status = orvel_recording_parse_size(c.text, &bytes);
  if (c.bytes == 0) {
    EXPECT_EQ(status, -1);
    EXPECT_EQ(bytes, 12345u) << "nothing stored";
  } else {
    EXPECT_EQ(status, 0);
    EXPECT_EQ(bytes, c.bytes);
  }
}
// Suffixes count in powers of 1024, in either case. The largest size is 2^63 - 1: 8388607T is 2^63
// - 2^40 and fits, while 8388608T is exactly 2^63 and is refused. Signs, spaces, fractions,
// exponents and longer suffixes are refused too.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordingSize,
    ::testing::Values(SizeCase{"500k", 500 * 1024ULL}, SizeCase{"500K", 500 * 1024ULL},
                      SizeCase{"100M", 100 * 1024ULL * 1024}, SizeCase{"2G", 2 * 1024ULL * 1024 * 1024},
                      SizeCase{"3t", 3ULL << 40}, SizeCase{"1", 1}, SizeCase{"4096", 4096},
                      SizeCase{"9223372036854775807", 9223372036854775807ULL},
                      SizeCase{"8388607T", 8388607ULL << 40}, SizeCase{"8388608T", 0},
                      SizeCase{"9223372036854775808", 0}, SizeCase{"99999999999999999999", 0},
                      SizeCase{"0", 0}, SizeCase{"0k", 0}, SizeCase{"", 0}, SizeCase{"k", 0},
                      SizeCase{"-1", 0}, SizeCase{"+5", 0}, SizeCase{" 5", 0}, SizeCase{"5 ", 0},
                      SizeCase{"1.5M", 0}, SizeCase{"10KB", 0}, SizeCase{"10x", 0},
                      SizeCase{"1e6", 0}));

TEST(RecordingCapOption, SetsTheCapOrSaysWhyNot) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(orvel_recording_cap_option("2M"), 0);
  EXPECT_EQ(orvel_recording_cap(), 2u << 20);
  // The space makes this size invalid, and the 2097152 bytes set by the first call must remain.
  EXPECT_EQ(orvel_recording_cap_option("2 M"), -1);
  EXPECT_EQ(orvel_recording_cap(), 2u << 20) << "a refused size leaves the cap";
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "-> Invalid recording cap \"2 M\": a whole number of bytes, optionally with k, M, G or "
            "T (for example 500k, 100M, 2G).\n");
  // This test has no fixture to reset the cap, and a cap left set would cut recordings in later
  // tests.
  orvel_recording_set_cap(0);
}

// A full disk loses the rest of the recording, says so once, and the run goes on.
TEST_F(ToFile, AFailedWriteIsReportedOnceOnStandardError) {
  EXPECT_FALSE(orvel_recording_write_failed());  // no other test fails a write
  // /dev/full can be opened but fails each write with "No space left on device"; the link places
  // it under the name the block will open.
  std::filesystem::create_symlink("/dev/full", dir.path() / "full.csv");
  BlockUnderTest b({1, 2, 3}, {}, {}, {}, "full");
  toFile(FLAG_INIT, b.record());
  ::testing::internal::CaptureStderr();
  // Each row is "0,1,2,3" and a newline, 8 bytes, so 20000 rows make 160000 bytes, enough to fill
  // a 64 KiB buffer twice. One message must still be all that is printed.
  for (int k = 0; k < 20000; ++k) toFile(FLAG_OUTPUT, b.record());  // several buffers' worth
  toFile(FLAG_END, b.record());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "toFile: writing \"full.csv\" failed: No space left on device\n");
  EXPECT_EQ(b.record()->ptrPar, nullptr);
  EXPECT_TRUE(orvel_recording_write_failed());  // for the main program's status
}

// The exit happens in the child process that EXPECT_EXIT starts, so the test program itself goes
// on. The pattern is anchored at both ends, so the child may print nothing besides this message.
TEST_F(ToFile, ARecordThatCannotBeCreatedEndsTheProgramAtInit) {
  BlockUnderTest b({2}, {}, {}, {}, "no_such_dir/plot1");
  EXPECT_EXIT(ORVEL_AS_THE_PROGRAM(toFile(FLAG_INIT, b.record())), ::testing::ExitedWithCode(1),
              "^toFile: cannot create \"no_such_dir/plot1.csv\": No such file or directory\n$");
}

}  // namespace
