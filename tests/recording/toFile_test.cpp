#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "blocks.h"
#include "block_under_test.hpp"
#include "fake_services.hpp"
#include "protocol_checks.hpp"
#include "temp_working_dir.hpp"

namespace {

using orvel_test::BlockUnderTest;
using orvel_test::read_file;
using Rows = std::vector<std::vector<double>>;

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
  for (std::size_t k = 1; k < lines.size(); ++k) {
    std::vector<double> row;
    for (const auto& field : split(lines[k], ',')) {
      char* end = nullptr;
      row.push_back(std::strtod(field.c_str(), &end));
      EXPECT_EQ(*end, '\0') << "field '" << field << "' of line " << k + 1;
    }
    rows.push_back(row);
  }
  return rows;
}

bool same_bits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

struct ToFile : ::testing::Test {
  orvel_test::TempWorkingDir dir;
  ~ToFile() override { orvel_test::set_run_time(0); }
};

TEST_F(ToFile, WritesAHeaderAndOneRowPerOutputCallWithTheModelTime) {
  BlockUnderTest b({0, 0}, {}, {}, {}, "plot1");
  toFile(FLAG_INIT, b.record());
  double t = 0;
  for (int k = 0; k < 5; ++k) {
    orvel_test::set_run_time(t);
    b.input(0) = k * 0.5;
    b.input(1) = -k;
    toFile(FLAG_OUTPUT, b.record());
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
  ASSERT_EQ(rows[0].size(), values.size() + 1);
  EXPECT_EQ(rows[0][0], 0.30000000000000004);
  for (std::size_t i = 0; i < values.size(); ++i)
    EXPECT_TRUE(same_bits(rows[0][i + 1], values[i])) << "column " << i + 1 << ": " << values[i];
}

TEST_F(ToFile, RowsAreBufferedAndAllArriveAtEnd) {
  BlockUnderTest b({0, 0, 0}, {}, {}, {}, "plot2");
  toFile(FLAG_INIT, b.record());
  for (int k = 0; k < 100; ++k) toFile(FLAG_OUTPUT, b.record());
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "plot2.csv"), 0u)
      << "a hundred rows must not have been written one by one";

  // Enough rows to fill the buffer many times over.
  const int total = 30000;
  double t = 0;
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

TEST_F(ToFile, AnExistingFileIsReplaced) {
  { std::ofstream old(dir.path() / "plot3.csv"); old << "old contents that are much longer\n"; }
  BlockUnderTest b({2}, {}, {}, {}, "plot3");
  toFile(FLAG_INIT, b.record());
  toFile(FLAG_OUTPUT, b.record());
  toFile(FLAG_END, b.record());
  EXPECT_EQ(read_file(dir.path() / "plot3.csv"), "time,u1\n0,2\n");
}

TEST_F(ToFile, EndBeforeInitAndUnknownFlagsAreHarmless) {
  BlockUnderTest b({2}, {}, {}, {}, "never");
  toFile(FLAG_END, b.record());
  orvel_test::expect_flags_ignored(toFile, b, {FLAG_OUTPUT, FLAG_UPDATE, 0, 5, -1});
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "never.csv"));
}

// A full disk loses the rest of the recording, says so once, and the run goes on.
TEST_F(ToFile, AFailedWriteIsReportedOnceOnStandardError) {
  std::filesystem::create_symlink("/dev/full", dir.path() / "full.csv");
  BlockUnderTest b({1, 2, 3}, {}, {}, {}, "full");
  toFile(FLAG_INIT, b.record());
  ::testing::internal::CaptureStderr();
  for (int k = 0; k < 20000; ++k) toFile(FLAG_OUTPUT, b.record());  // several buffers' worth
  toFile(FLAG_END, b.record());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "toFile: writing \"full.csv\" failed: No space left on device\n");
  EXPECT_EQ(b.record()->ptrPar, nullptr);
}

TEST_F(ToFile, ARecordThatCannotBeCreatedEndsTheProgramAtInit) {
  BlockUnderTest b({2}, {}, {}, {}, "no_such_dir/plot1");
  EXPECT_EXIT(toFile(FLAG_INIT, b.record()), ::testing::ExitedWithCode(1),
              "^toFile: cannot create \"no_such_dir/plot1.csv\": No such file or directory\n$");
}

}  // namespace
