// The simulation program run as a user runs it: the number of recorded
// periods follows the final time, the recordings are complete after Ctrl-C,
// and a record that cannot be created stops the program before it runs.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "temp_working_dir.hpp"
#include "subprocess.hpp"

namespace {

namespace fs = std::filesystem;
using orvel_test::run_program;
using orvel_test::RunOptions;

struct Recording {
  std::string header;
  std::vector<std::vector<double>> rows;
  bool ends_with_newline = false;
};

Recording read_recording(const fs::path& p) {
  Recording r;
  const std::string text = orvel_test::read_file(p);
  r.ends_with_newline = !text.empty() && text.back() == '\n';
  std::istringstream lines(text);
  std::getline(lines, r.header);
  for (std::string line; std::getline(lines, line);) {
    std::vector<double> row;
    std::istringstream fields(line);
    for (std::string f; std::getline(fields, f, ',');) row.push_back(std::strtod(f.c_str(), nullptr));
    r.rows.push_back(row);
  }
  return r;
}

struct Expected {
  const char* name;
  const char* header;
};
constexpr Expected kRecords[] = {
    {"plot1", "time,u1,u2"}, {"plot2", "time,u1,u2,u3"}, {"plot3", "time,u1"}};

// Each record holds `periods` complete rows whose times are the accumulated
// sums of the sampling period, the same in all three.
void expect_complete_recordings(const fs::path& dir, std::size_t periods) {
  for (const auto& e : kRecords) {
    SCOPED_TRACE(e.name);
    const Recording r = read_recording(dir / (std::string(e.name) + ".csv"));
    EXPECT_EQ(r.header, e.header);
    EXPECT_TRUE(r.ends_with_newline);
    ASSERT_EQ(r.rows.size(), periods);
    const std::size_t fields = std::count(r.header.begin(), r.header.end(), ',') + 1;
    double T = 0;
    for (std::size_t k = 0; k < r.rows.size(); ++k) {
      ASSERT_EQ(r.rows[k].size(), fields) << "row " << k;
      ASSERT_EQ(r.rows[k][0], T) << "row " << k;
      T += 0.0002;
    }
  }
}

struct PeriodCase {
  const char* final_time;
  std::size_t periods;
};
void PrintTo(const PeriodCase& c, std::ostream* os) { *os << "-f " << c.final_time; }
class FinalTime : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(FinalTime, RecordsOneRowPerPeriod) {
  orvel_test::TempWorkingDir dir;
  RunOptions o;
  o.working_dir = dir.path().string();
  const auto r = run_program({SIM_PROGRAM, "-f", GetParam().final_time}, o);
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  expect_complete_recordings(dir.path(), GetParam().periods);
}
// The accumulated model time decides: after 5000 additions of 0.0002 the
// time is still just below 1.
INSTANTIATE_TEST_SUITE_P(Cases, FinalTime,
                         ::testing::Values(PeriodCase{"0.001", 5}, PeriodCase{"0.0001", 1},
                                           PeriodCase{"0.1", 500}, PeriodCase{"1", 5001}),
                         [](const auto& info) { return "periods_" + std::to_string(info.param.periods); });

// Ctrl-C ends the model in order: every record is completed and closed, rows
// still in the buffer included. The run is interrupted once the first rows
// have reached the disk, so the loop is surely under way.
TEST(Interrupt, RecordingsAreCompleteAfterCtrlC) {
  orvel_test::TempWorkingDir dir;
  const std::string script =
      "\"$0\" & pid=$!\n"
      "n=0; until [ -s plot2.csv ] || [ $n -ge 3000 ]; do sleep 0.01; n=$((n+1)); done\n"
      "kill -INT $pid; wait $pid; echo \"status=$?\"\n";
  RunOptions o;
  o.working_dir = dir.path().string();
  const auto r = run_program({"/bin/sh", "-c", script, SIM_PROGRAM}, o);
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.out, "status=0\n");
  // Only the notice of a run without a final time.
  EXPECT_EQ(r.err, "No final time: the run goes on until Ctrl-C (-f <final time> sets one).\n");
  const std::size_t periods = read_recording(dir.path() / "plot3.csv").rows.size();
  EXPECT_GT(periods, 100u);
  expect_complete_recordings(dir.path(), periods);
}

// The header and every 50th row of a recording against a reference that
// holds just those (101 rows for 1 s), compared as text.
void expect_every_50th_row(const std::string& recording, const std::string& reference) {
  std::istringstream run(recording);
  std::istringstream golden(reference);
  std::string expected, line;
  ASSERT_TRUE(std::getline(golden, expected));
  ASSERT_TRUE(std::getline(run, line));
  EXPECT_EQ(line, expected) << "header";
  std::size_t row = 0, compared = 0;
  while (std::getline(golden, expected)) {
    do {
      ASSERT_TRUE(std::getline(run, line)) << "recording ends before row " << row;
    } while (row++ % 50 != 0);
    ASSERT_EQ(line, expected) << "row " << row - 1;
    ++compared;
  }
  EXPECT_EQ(compared, 101u);
}

// 1 s of the closed loop against a reference run, every 50th period (10 ms)
// of each record, compared as text: values and formatting alike. The
// reference was made with the exact stepping of the continuous blocks, the
// default. The one made before with the Cash-Karp stepping (golden/cash_karp,
// matched bit for bit by a separate implementation of the motor-control
// blocks) differs from it in the last digits only, by at most 2e-12
// relative; the Cash-Karp choice must still give it (below, and in
// stepping_test.cpp without the generator).
TEST(GoldenRun, OneSecondMatchesTheReferenceEveryTenMilliseconds) {
  orvel_test::TempWorkingDir dir;
  RunOptions o;
  o.working_dir = dir.path().string();
  const auto r = run_program({SIM_PROGRAM, "-f", "1"}, o);
  ASSERT_EQ(r.exit_status, 0) << r.err;
  for (const auto& e : kRecords) {
    SCOPED_TRACE(e.name);
    const std::string file = std::string(e.name) + ".csv";
    expect_every_50th_row(orvel_test::read_file(dir.path() / file),
                          orvel_test::read_file(fs::path(GOLDEN_DIR) / file));
  }
}

// -r caps the bytes of every recording. Over 1 s plot1 and plot3 stay below
// 300k (307200 bytes) and plot2 (some 380 kB) does not: plot2 ends with the
// last whole row that fits, one message names it, and the run goes on to its
// 5001 periods, which the other two recordings hold in full.
TEST(RecordingCap, TheRecordingAtTheCapEndsWholeAndTheRunGoesOn) {
  orvel_test::TempWorkingDir whole_dir, capped_dir;
  RunOptions o;
  o.working_dir = whole_dir.path().string();
  ASSERT_EQ(run_program({SIM_PROGRAM, "-f", "1"}, o).exit_status, 0);
  o.working_dir = capped_dir.path().string();
  const auto r = run_program({SIM_PROGRAM, "-f", "1", "-r", "300k"}, o);
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "toFile: \"plot2.csv\" reached the recording cap of 307200 bytes: recording completed "
            "and closed, the run goes on\n");
  for (const char* name : {"plot1.csv", "plot3.csv"}) {
    SCOPED_TRACE(name);
    const std::string text = orvel_test::read_file(capped_dir.path() / name);
    EXPECT_EQ(text, orvel_test::read_file(whole_dir.path() / name));
    EXPECT_LE(text.size(), 307200u);
    EXPECT_EQ(read_recording(capped_dir.path() / name).rows.size(), 5001u);
  }
  const std::string whole = orvel_test::read_file(whole_dir.path() / "plot2.csv");
  const std::string capped = orvel_test::read_file(capped_dir.path() / "plot2.csv");
  ASSERT_GT(whole.size(), 307200u);
  ASSERT_LE(capped.size(), 307200u);
  ASSERT_FALSE(capped.empty());
  EXPECT_EQ(capped.back(), '\n') << "the last row is whole";
  EXPECT_EQ(whole.compare(0, capped.size(), capped), 0) << "the rows of the uncapped run";
  EXPECT_GT(whole.find('\n', capped.size()) + 1, 307200u) << "the next row would have fitted";
  for (const auto& row : read_recording(capped_dir.path() / "plot2.csv").rows) ASSERT_EQ(row.size(), 4u);
}

TEST(RecordingCap, AnUnreadableSizeStopsTheProgramBeforeInit) {
  orvel_test::TempWorkingDir dir;
  RunOptions o;
  o.working_dir = dir.path().string();
  const auto r = run_program({SIM_PROGRAM, "-f", "1", "-r", "12x"}, o);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.err,
            "-> Invalid recording cap \"12x\": a whole number of bytes, optionally with k, M, G or "
            "T (for example 500k, 100M, 2G).\n");
  EXPECT_FALSE(fs::exists(dir.path() / "plot1.csv")) << "no block was initialised";
}

#ifdef SIM_CASH_KARP_PROGRAM
// The same diagram with "str: cash-karp" on its two integrators and three
// state-space blocks: the generator carries the choice into the module, and
// the program gives the reference made before the exact step became the
// default, row for row as text.
TEST(GoldenRun, CashKarpChosenInTheDiagramGivesTheEarlierReference) {
  orvel_test::TempWorkingDir dir;
  RunOptions o;
  o.working_dir = dir.path().string();
  const auto r = run_program({SIM_CASH_KARP_PROGRAM, "-f", "1"}, o);
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  for (const auto& e : kRecords) {
    SCOPED_TRACE(e.name);
    const std::string file = std::string(e.name) + ".csv";
    expect_every_50th_row(orvel_test::read_file(dir.path() / file),
                          orvel_test::read_file(fs::path(GOLDEN_DIR) / "cash_karp" / file));
  }
}
#endif

TEST(Startup, ARecordThatCannotBeCreatedEndsTheProgramAtInit) {
  orvel_test::TempWorkingDir dir;
  fs::create_directory(dir.path() / "plot1.csv");  // not even root can open this for writing
  RunOptions o;
  o.working_dir = dir.path().string();
  const auto r = run_program({SIM_PROGRAM, "-f", "1"}, o);
  EXPECT_EQ(r.exit_status, 1);
  // The recorder is named by its instance in the diagram.
  EXPECT_EQ(r.err, "rec_plot1 (toFile): cannot create \"plot1.csv\": Is a directory\n");
  EXPECT_EQ(r.out, "");
}

}  // namespace
