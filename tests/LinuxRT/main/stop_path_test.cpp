// The one way a run ends, observed from outside on a model that records
// into probe_rec.csv: a block's stop request, SIGINT, SIGTERM and SIGHUP
// all finish the period, print what they must, run the end pass (so the
// recording holds every period) and exit with the right status. Also the
// option checks of the main program that run before any block.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "subprocess.hpp"
#include "temp_working_dir.hpp"

namespace {

using orvel_test::ProgramResult;
using orvel_test::run_program;
using orvel_test::RunOptions;

const char* const kEndlessNotice =
    "No final time: the run goes on until Ctrl-C (-f <final time> sets one).\n";

struct Run {
  ProgramResult result;
  std::string recording;  // probe_rec.csv, "" when the run left none
};

Run run_probe(std::vector<std::string> args, std::vector<std::string> env, RunOptions o = {}) {
  orvel_test::TempWorkingDir dir;
  args.insert(args.begin(), PROBE_MODEL_PATH);
  o.env = std::move(env);
  o.working_dir = dir.path().string();
  Run r;
  r.result = run_program(args, o);
  if (std::filesystem::exists(dir.path() / "probe_rec.csv"))
    r.recording = orvel_test::read_file(dir.path() / "probe_rec.csv");
  return r;
}

// Number of periods the probe counted, from its end line; -1 without one.
long end_periods(const std::string& err) {
  const auto at = err.find("probe: end periods=");
  if (at == std::string::npos) return -1;
  return std::strtol(err.c_str() + at + 19, nullptr, 10);
}

// A recording holding one row per period: the header, then rows
// "T,1024" where T is 0, Tsamp, Tsamp + Tsamp, ... added up here.
void expect_complete_recording(const std::string& csv, long periods) {
  std::istringstream lines(csv);
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line, "time,u1");
  double t = 0;
  long rows = 0;
  while (std::getline(lines, line)) {
    char* rest = nullptr;
    ASSERT_EQ(std::strtod(line.c_str(), &rest), t) << "row " << rows << ": " << line;
    ASSERT_STREQ(rest, ",1024") << "row " << rows;
    t += 0.0002;
    ++rows;
  }
  EXPECT_EQ(rows, periods);
  EXPECT_TRUE(csv.empty() || csv.back() == '\n');
}

struct StopCase {
  const char* name;
  std::vector<std::string> env;
  int status;
  std::string err;  // exact; "" when the case checks lines one by one
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }
class StopRequest : public ::testing::TestWithParam<StopCase> {};

// The message is on stderr before the end pass's lines, the end pass ran for
// every block (the recording has every period) and the status is the one
// requested. -f 10 keeps the endless-run notice out of the way.
TEST_P(StopRequest, EndsAfterThePeriodThroughTheEndPassWithTheStatus) {
  const auto c = GetParam();
  const auto r = run_probe({"-f", "10"}, c.env);
  EXPECT_EQ(r.result.term_signal, 0);
  EXPECT_EQ(r.result.exit_status, c.status) << r.result.err;
  EXPECT_EQ(r.result.err, c.err);
  expect_complete_recording(r.recording, 1000);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, StopRequest,
    ::testing::Values(
        StopCase{"status 3",
                 {"PROBE_STOP_AT=1000", "PROBE_STOP_STATUS=3"},
                 3,
                 "probe: init\nprobe: stop requested in period 1000\nprobe: end periods=1000\n"},
        StopCase{"status 0",
                 {"PROBE_STOP_AT=1000"},
                 0,
                 "probe: init\nprobe: stop requested in period 1000\nprobe: end periods=1000\n"},
        StopCase{"the first of two requests wins",
                 {"PROBE_STOP_AT=1000", "PROBE_STOP_STATUS=3", "PROBE_STOP_TWICE=1"},
                 3,
                 "probe: init\nprobe: stop requested in period 1000\nprobe: end periods=1000\n"},
        StopCase{"no message",
                 {"PROBE_STOP_AT=1000", "PROBE_STOP_STATUS=2", "PROBE_STOP_SILENT=1"},
                 2,
                 "probe: init\nprobe: end periods=1000\n"}));

// From another thread the loop goes on for a few periods until it sees the
// request; the recording still holds every period the loop ran. The run is
// endless, so only the request can end it, however late the thread runs.
TEST(StopRequestFromAThread, EndsInOrderWithItsStatus) {
  const auto r = run_probe({}, {"PROBE_STOP_AT=1000", "PROBE_STOP_STATUS=4",
                                          "PROBE_STOP_FROM_THREAD=1", "PROBE_STOP_TWICE=1"});
  EXPECT_EQ(r.result.exit_status, 4) << r.result.err;
  const long periods = end_periods(r.result.err);
  EXPECT_GE(periods, 1000);
  const auto message = r.result.err.find("probe: stop requested in period ");
  ASSERT_NE(message, std::string::npos) << r.result.err;
  EXPECT_LT(message, r.result.err.find("probe: end periods="));
  EXPECT_EQ(r.result.err.find("second request"), std::string::npos);
  expect_complete_recording(r.recording, periods);
}

// The probe is the last block: the constant and the recorder before it are
// ended (the recording is closed with its header and no row), the probe that
// asked is not, no period runs, and the status is the request's.
TEST(StopRequestInTheInitPass, EndsTheBlocksInitialisedBeforeWithoutPeriods) {
  const auto r = run_probe({"-f", "10"}, {"PROBE_STOP_IN_INIT=1", "PROBE_STOP_STATUS=5"});
  EXPECT_EQ(r.result.exit_status, 5);
  EXPECT_EQ(r.result.err, "probe: init\nprobe: stop requested in period 0\n");
  EXPECT_EQ(r.recording, "time,u1\n");
}

struct FullDiskCase {
  const char* name;
  std::vector<std::string> env;
  int status;
};
void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.name; }
class FullDisk : public ::testing::TestWithParam<FullDiskCase> {};

// A recording that cannot be written (its file is /dev/full) does not stop
// the run: every period and the end pass run, the failure is said once, and
// the status is 1 instead of 0, so that the run never passes for one with a
// complete recording. A status a block asked for is kept.
TEST_P(FullDisk, TheRunEndsInOrderWithAStatusThatSaysSo) {
  const auto c = GetParam();
  orvel_test::TempWorkingDir dir;
  std::filesystem::create_symlink("/dev/full", dir.path() / "probe_rec.csv");
  RunOptions o;
  o.env = c.env;
  o.working_dir = dir.path().string();
  const auto r = run_program({PROBE_MODEL_PATH, "-f", "10"}, o);
  EXPECT_EQ(r.term_signal, 0);
  EXPECT_EQ(r.exit_status, c.status) << r.err;
  EXPECT_EQ(end_periods(r.err), 1000) << r.err;
  const std::string said = "toFile: writing \"probe_rec.csv\" failed: No space left on device\n";
  const auto at = r.err.find(said);
  ASSERT_NE(at, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(said, at + 1), std::string::npos) << r.err;
}
INSTANTIATE_TEST_SUITE_P(
    Cases, FullDisk,
    ::testing::Values(FullDiskCase{"a complete run", {"PROBE_STOP_AT=1000", "PROBE_STOP_SILENT=1"}, 1},
                      FullDiskCase{"a requested status", {"PROBE_STOP_AT=1000", "PROBE_STOP_STATUS=3", "PROBE_STOP_SILENT=1"}, 3}));

struct SignalCase {
  int signo;
  bool realtime;
};
void PrintTo(const SignalCase& c, std::ostream* os) {
  *os << strsignal(c.signo) << (c.realtime ? " during -R" : "");
}
class StopSignal : public ::testing::TestWithParam<SignalCase> {};

// Sent from outside once 1000 periods have run: status 0, the end pass ran
// and the recording is complete. A -R run also gives its report.
TEST_P(StopSignal, EndsAnEndlessRunInOrder) {
  RunOptions o;
  o.signal_after_output = GetParam().signo;
  o.signal_when_out_contains = "probe: period 1000\n";
  std::vector<std::string> args;
  if (GetParam().realtime) args.push_back("-R");
  const auto r = run_probe(args, {"PROBE_MARK_AT=1000"}, o);
  EXPECT_EQ(r.result.term_signal, 0);
  EXPECT_EQ(r.result.exit_status, 0) << r.result.err;
  const long periods = end_periods(r.result.err);
  EXPECT_GE(periods, 1000) << r.result.err;
  expect_complete_recording(r.recording, periods);
  if (GetParam().realtime) {
    const std::string report = "real-time: periods=" + std::to_string(periods) + " overruns=";
    EXPECT_NE(r.result.err.find(report), std::string::npos) << r.result.err;
  } else {
    EXPECT_EQ(r.result.err.rfind(kEndlessNotice, 0), 0u) << r.result.err;
  }
}
INSTANTIATE_TEST_SUITE_P(Cases, StopSignal,
                         ::testing::Values(SignalCase{SIGINT, false}, SignalCase{SIGTERM, false},
                                           SignalCase{SIGHUP, false}, SignalCase{SIGINT, true},
                                           SignalCase{SIGTERM, true}, SignalCase{SIGHUP, true}));

struct NoticeCase {
  std::vector<std::string> args;
  bool notice;
};
void PrintTo(const NoticeCase& c, std::ostream* os) {
  for (const auto& a : c.args) *os << a << ' ';
  *os << (c.notice ? "-> notice" : "-> silent");
}
class EndlessNotice : public ::testing::TestWithParam<NoticeCase> {};

// An unpaced run without a final time says once, before the init pass,
// that it goes on until Ctrl-C; a paced run or one with a final time does not.
TEST_P(EndlessNotice, IsPrintedOnceForAnUnpacedEndlessRun) {
  const auto r = run_probe(GetParam().args, {"PROBE_STOP_AT=5"});
  ASSERT_EQ(r.result.exit_status, 0) << r.result.err;
  EXPECT_EQ(r.result.err.rfind(std::string(kEndlessNotice) + "probe: init\n", 0) == 0,
            GetParam().notice)
      << r.result.err;
  EXPECT_EQ(r.result.err.find(kEndlessNotice, 1), std::string::npos);
}
INSTANTIATE_TEST_SUITE_P(Cases, EndlessNotice,
                         ::testing::Values(NoticeCase{{}, true}, NoticeCase{{"-f", "inf"}, true},
                                           NoticeCase{{"-f", "nan"}, true},
                                           NoticeCase{{"-f", "1", "-f", "inf"}, true},
                                           NoticeCase{{"-f", "1"}, false},
                                           NoticeCase{{"-R"}, false}));

struct OptionCase {
  std::vector<std::string> args;
  std::string out;
};
void PrintTo(const OptionCase& c, std::ostream* os) {
  for (const auto& a : c.args) *os << '\'' << a << "' ";
}
class RefusedOption : public ::testing::TestWithParam<OptionCase> {};

TEST_P(RefusedOption, EndsWithStatusOneBeforeAnyBlockRuns) {
  const auto r = run_probe(GetParam().args, {});
  EXPECT_EQ(r.result.exit_status, 1);
  EXPECT_EQ(r.result.out, GetParam().out);
  EXPECT_EQ(r.result.err, "");  // no init line: no block ran
  EXPECT_EQ(r.recording, "");
}
const char* const kBadPriority = "-> Invalid priority: give a whole number from 0 to 99.\n";
const char* const kBadCpu = "-> Invalid CPU: give a CPU number from 0.\n";
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedOption,
    ::testing::Values(OptionCase{{"-p", "4294967346", "-f", "1"}, kBadPriority},  // wrapped to 50
                      OptionCase{{"-p", "100"}, kBadPriority},
                      OptionCase{{"-p", "-1"}, kBadPriority},
                      OptionCase{{"-p", "abc"}, kBadPriority},
                      OptionCase{{"-p", "7x"}, kBadPriority}, OptionCase{{"-p", ""}, kBadPriority},
                      OptionCase{{"-R", "-c", "x"}, kBadCpu},
                      OptionCase{{"-R", "-c", "-1"}, kBadCpu},
                      OptionCase{{"-c", "0", "-f", "1"}, "-> -c and -T need -R.\n"},
                      OptionCase{{"-T", "t.csv", "-f", "1"}, "-> -c and -T need -R.\n"}));

TEST(PriorityOption, TheWholeRangeIsAccepted) {
  for (const char* p : {"0", "1", "99"}) {
    const auto r = run_probe({"-p", p, "-f", "0.001"}, {});
    EXPECT_EQ(r.result.exit_status, 0) << p << r.result.out;
    EXPECT_EQ(end_periods(r.result.err), 5) << p;
  }
}

}  // namespace
