// The main program, observed from outside: exit status, exact texts, and the
// model times the counting block sees.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "subprocess.hpp"

namespace {

using orvel_test::ProgramResult;
using orvel_test::RunOptions;
using orvel_test::run_program;

// Both vectors are taken by value, so putting the program path in front leaves the caller's list
// alone. Each env entry has the form NAME=value, as in COUNTING_STOP_AT=3.
ProgramResult run_model(std::vector<std::string> args, std::vector<std::string> env = {}) {
  args.insert(args.begin(), COUNTING_MODEL_PATH);
  RunOptions o;
  o.env = std::move(env);
  return run_program(args, o);
}

// Value after "key=" on the line that starts with `line_start`.
double value_of(const std::string& out, const std::string& line_start, const std::string& key) {
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    // rfind with position 0 can match only at the start of the line, which makes it a prefix test.
    if (line.rfind(line_start, 0) != 0) continue;
    // The "=" keeps T apart from Tsamp. In "end T=0.001 periods=5" the key periods is skipped by
    // its 7 letters plus one for the sign, and strtod reads 5.
    auto at = line.find(key + "=");
    if (at != std::string::npos) return std::strtod(line.c_str() + at + key.size() + 1, nullptr);
  }
  // A missing value fails the test without stopping it. The -1 returned matches no period count or
  // time expected in these tests, so it cannot pass for a result.
  ADD_FAILURE() << "no " << key << " on a line starting with " << line_start << " in:\n" << out;
  return -1;
}

// Collects the lines the block prints under COUNTING_TRACE=1; without that setting the result is
// empty. The 9 is the length of "period T=". The block prints 17 significant digits, enough for
// strtod to give back the same double, so callers may compare exactly.
std::vector<double> period_times(const std::string& out) {
  std::vector<double> ts;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("period T=", 0) == 0) ts.push_back(std::strtod(line.c_str() + 9, nullptr));
  return ts;
}

// Compared as a whole with standard output, so a change to the program's option list or its
// spacing has to be repeated here.
const char* const kUsage =
    "\nUsage:  'RT-model-name' [OPTIONS]\n\nOPTIONS:\n  -h  print usage\n"
    "  -f <final time> set the final time of the execution\n  -v  verbose output\n"
    "  -p <priority>  set rt task priority (default 99)\n  -e  external clock\n"
    "  -w  wait to start\n  -V  print version\n"
    "  -R  real time: periods paced to the clock, SCHED_FIFO, locked memory\n"
    "  -c <cpu>  pin the model loop to a CPU (with -R)\n"
    "  -T <file>  write per-period timing as CSV (with -R)\n"
    "  -r <size>  cap each recording file at size bytes (suffix k, M, G: 1024^n)\n"
    "  -m [ADDRESS:]PORT  live monitor: a web page of the signals and parameters\n"
    "  -M  the monitor is read-only (no parameter writes)\n"
    "  -P BLOCK.PARAM=VALUE | -P FILE.yaml  set parameters before init (repeatable)\n"
    "  -L  list the model's blocks, parameters and signals, and exit\n\n\n";

// A final time of 0 is refused with status 1 when it is reached, so status 0 here shows that -V
// and -h end the program before the -f behind them is looked at.
TEST(MainProgram, VersionAndUsageEndBeforeAnyBlockRuns) {
  auto v = run_model({"-V", "-f", "0"});
  EXPECT_EQ(v.exit_status, 0);
  EXPECT_EQ(v.out, "Version 0.9\n");

  auto h = run_model({"-h", "-f", "0"});
  EXPECT_EQ(h.exit_status, 0);
  EXPECT_EQ(h.out, kUsage);
  EXPECT_EQ(h.err, "");
}

// The pair "-f 0 -h" is the reverse of the usage test: the bad time comes first and wins over the
// help. The match is case-sensitive for the negative form: -INF is refused here, while -inf is an
// endless run below.
class InvalidFinalTime : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(InvalidFinalTime, IsRejectedWithStatusOneBeforeInit) {
  auto r = run_model(GetParam());
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.out, "-> Invalid final time.\n");  // no block ran: no init line
}
INSTANTIATE_TEST_SUITE_P(
    Cases, InvalidFinalTime,
    ::testing::Values(std::vector<std::string>{"-f", "0"}, std::vector<std::string>{"-f", "-2"},
                      std::vector<std::string>{"-f", "abc"},
                      std::vector<std::string>{"-f", "-INF"},
                      std::vector<std::string>{"-f", "0", "-h"},
                      std::vector<std::string>{"-f", "1", "-f", "0"}));

struct PeriodCase {
  std::vector<std::string> args;
  long periods;
};
// GoogleTest finds this overload by its name and argument type and uses it to show a failing case
// as its arguments and expected count.
void PrintTo(const PeriodCase& c, std::ostream* os) {
  for (const auto& a : c.args) *os << a << ' ';
  *os << "-> " << c.periods << " periods";
}
class PeriodCount : public ::testing::TestWithParam<PeriodCase> {};

// A period runs while the summed time is still below the final time. With 0.001 the periods start
// at 0 to 0.0008, and the fifth addition reaches the limit, giving 5.
TEST_P(PeriodCount, FollowsTheAccumulatedModelTime) {
  auto r = run_model(GetParam().args);
  ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
  EXPECT_EQ(value_of(r.out, "end", "periods"), GetParam().periods);
}
// A final time of 0.0001, shorter than one period, still gives one, because the first starts at 0.
// In "1e-3x" the number is read up to the x, and the last case shows that a stray word and the
// other options leave the count unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, PeriodCount,
    ::testing::Values(PeriodCase{{"-f", "0.001"}, 5}, PeriodCase{{"-f", "0.1"}, 500},
                      PeriodCase{{"-f", "1"}, 5001},  // 5000 additions stay just below 1
                      PeriodCase{{"-f", "0.0001"}, 1}, PeriodCase{{"-f", "1e-3x"}, 5},
                      PeriodCase{{"-f", "5", "-f", "0.001"}, 5},  // the last -f wins
                      PeriodCase{{"stray", "-v", "-e", "-w", "-p", "7", "-f", "0.001"}, 5}));

TEST(MainProgram, BlocksSeeAccumulatedTimesAndTheTimeAfterTheLastPeriodAtEnd) {
  auto r = run_model({"-f", "0.001"}, {"COUNTING_TRACE=1"});
  ASSERT_EQ(r.exit_status, 0);
  EXPECT_EQ(value_of(r.out, "init", "T"), 0.0);
  EXPECT_EQ(value_of(r.out, "init", "Tsamp"), 0.0002);
  EXPECT_EQ(value_of(r.out, "init", "input"), 1024.0);  // constant wrote it in its init phase
  // The fourth value is the double that adding 0.0002 to 0.0004 yields, not the one nearest to
  // 0.0006. Writing 0.0006 here would fail the exact comparison.
  const std::vector<double> expected = {0, 0.0002, 0.0004, 0.0006000000000000001, 0.0008};
  auto ts = period_times(r.out);
  EXPECT_EQ(ts, expected);
  ASSERT_FALSE(ts.empty());
  // Time advances once more after the last period, so the end phase sees 0.0008 + 0.0002. The
  // check for an empty list above must stay ahead of back().
  EXPECT_EQ(value_of(r.out, "end", "T"), ts.back() + 0.0002);
}

class EndlessRun : public ::testing::TestWithParam<std::vector<std::string>> {};

// The block interrupts the run itself after 20000 periods, four times what
// -f 1e-0 would give; a program that stopped at a final time ends earlier.
TEST_P(EndlessRun, RunsUntilInterrupted) {
  auto r = run_model(GetParam(), {"COUNTING_STOP_AT=20000"});
  ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
  EXPECT_EQ(value_of(r.out, "end", "periods"), 20000);
}
// No -f at all means endless as well. The spellings 10inf and nan are accepted as endless too, and
// in the last case the later inf replaces the finite time given before it.
INSTANTIATE_TEST_SUITE_P(
    Cases, EndlessRun,
    ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"-f", "inf"},
                      std::vector<std::string>{"-f", "infinity"},
                      std::vector<std::string>{"-f", "-inf"},
                      std::vector<std::string>{"-f", "10inf"},
                      std::vector<std::string>{"-f", "INF"},
                      std::vector<std::string>{"-f", "nan"},
                      std::vector<std::string>{"-f", "1", "-f", "inf"}));

// The signal is raised inside period 3, after its trace line. That period still counts, the time
// moves on from 0.0004 by one step, and the end phase runs, although -f 1 would have allowed 5001
// periods.
TEST(MainProgram, InterruptFinishesThePeriodAdvancesTAndEnds) {
  auto r = run_model({"-f", "1"}, {"COUNTING_STOP_AT=3", "COUNTING_TRACE=1"});
  ASSERT_EQ(r.exit_status, 0);
  EXPECT_EQ(value_of(r.out, "end", "periods"), 3);
  auto ts = period_times(r.out);
  ASSERT_EQ(ts.size(), 3u);
  EXPECT_EQ(value_of(r.out, "end", "T"), ts.back() + 0.0002);
}

// With no -f the run would be endless, so it ends only because the signal raised during init is
// remembered. The end phase still runs and sees time 0.
TEST(MainProgram, InterruptDuringInitSkipsAllPeriods) {
  auto r = run_model({}, {"COUNTING_STOP_IN_INIT=1"});
  ASSERT_EQ(r.exit_status, 0);
  EXPECT_EQ(value_of(r.out, "end", "periods"), 0);
  EXPECT_EQ(value_of(r.out, "end", "T"), 0.0);
}

TEST(MainProgram, CtrlCFromOutsideStopsAnEndlessRunInOrder) {
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer holds an asynchronous signal until the program makes an
  // intercepted library call, and this model's periods make none.
  GTEST_SKIP() << "asynchronous SIGINT is not delivered to a loop without library calls under "
                  "ThreadSanitizer";
#endif
  RunOptions o;
  o.signal_after_output = SIGINT;
  // The block flushes its init line, so the text shows up while the model is running and the
  // signal is sent only after init has begun.
  o.signal_when_out_contains = "init";
  auto r = run_program({COUNTING_MODEL_PATH}, o);
  // Zero here means the process was not killed by SIGINT; it caught the signal and left by its
  // normal exit, after the end line was printed.
  EXPECT_EQ(r.term_signal, 0);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_NE(r.out.find("end T="), std::string::npos) << r.out;
}

TEST(MainProgram, OptionMistakesAreReportedByGetoptAndTheRunGoesOn) {
  auto unknown = run_model({"-x", "-f", "0.001"});
  EXPECT_EQ(unknown.exit_status, 0);
  EXPECT_NE(unknown.err.find("invalid option -- 'x'"), std::string::npos) << unknown.err;
  EXPECT_EQ(value_of(unknown.out, "end", "periods"), 5);

  // The -p has to stand last to lack its argument. Placed before -f, it would take "-f" as its
  // value.
  auto missing = run_model({"-f", "0.001", "-p"});
  EXPECT_EQ(missing.exit_status, 0);
  EXPECT_NE(missing.err.find("option requires an argument -- 'p'"), std::string::npos)
      << missing.err;
  EXPECT_EQ(value_of(missing.out, "end", "periods"), 5);
}

}  // namespace
