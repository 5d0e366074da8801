// Real -R runs of model programs, as a user starts them. Only lower bounds
// and counts are asserted: how late this machine wakes up is the
// benchmark's business (bench/LinuxRT/realtime), not a test's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "subprocess.hpp"
#include "temp_working_dir.hpp"

namespace {

using orvel_test::ProgramResult;
using orvel_test::run_program;
using orvel_test::RunOptions;

struct Report {
  bool found = false;
  long periods = -1, overruns = -1, skipped = -1;
  double latency[4] = {}, compute[4] = {};
};

// Digits, then a point and exactly `decimals` digits when `decimals` > 0.
bool is_number(const std::string& text, std::size_t decimals) {
  const auto point = text.find('.');
  const std::string whole = decimals ? text.substr(0, point) : text;
  const std::string part = decimals && point != std::string::npos ? text.substr(point + 1) : "";
  auto digits = [](const std::string& d) {
    return !d.empty() && d.find_first_not_of("0123456789") == std::string::npos;
  };
  return digits(whole) &&
         (decimals == 0 ? point == std::string::npos
                        : point != std::string::npos && part.size() == decimals && digits(part));
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (auto at = text.find(separator); at != std::string::npos; at = text.find(separator, from)) {
    parts.push_back(text.substr(from, at - from));
    from = at + 1;
  }
  parts.push_back(text.substr(from));
  return parts;
}

// The report line, which must be the last line of stderr, in exactly the
// documented form; `found` stays false otherwise.
Report report_of(const std::string& err) {
  Report r;
  if (err.empty() || err.back() != '\n') return r;
  const auto start = err.rfind('\n', err.size() - 2);
  const std::string line = err.substr(start == std::string::npos ? 0 : start + 1);
  const auto words = split(line.substr(0, line.size() - 1), ' ');
  if (words.size() != 6 || words[0] != "real-time:") return r;
  const char* const counts[] = {"periods=", "overruns=", "skipped="};
  long* const count_of[] = {&r.periods, &r.overruns, &r.skipped};
  for (int i = 0; i < 3; ++i) {
    const std::string& w = words[static_cast<std::size_t>(i + 1)];
    if (w.rfind(counts[i], 0) != 0 || !is_number(w.substr(std::strlen(counts[i])), 0)) return r;
    *count_of[i] = std::stol(w.substr(std::strlen(counts[i])));
  }
  const char* const names[] = {"latency_us=", "compute_us="};
  double* const figures_of[] = {r.latency, r.compute};
  for (int i = 0; i < 2; ++i) {
    const std::string& w = words[static_cast<std::size_t>(i + 4)];
    if (w.rfind(names[i], 0) != 0) return r;
    const auto figures = split(w.substr(std::strlen(names[i])), '/');
    if (figures.size() != 4) return r;
    for (std::size_t k = 0; k < 4; ++k) {
      if (!is_number(figures[k], 1)) return r;
      figures_of[i][k] = std::stod(figures[k]);
    }
  }
  r.found = true;
  return r;
}

struct Timed {
  ProgramResult result;
  double seconds;
};

Timed timed_run(const std::vector<std::string>& argv, const RunOptions& o = {}) {
  const auto start = std::chrono::steady_clock::now();
  Timed t{run_program(argv, o), 0};
  t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return t;
}

TEST(RealTimeRun, PmsmTargetTakesItsModelTimeAndReportsEveryPeriod) {
  const auto t = timed_run({PMSM_TARGET_PATH, "-R", "-f", "0.1"});
  EXPECT_EQ(t.result.exit_status, 0) << t.result.err;
  EXPECT_EQ(t.result.out, "");
  EXPECT_GE(t.seconds, 0.1);  // the 500th period starts 0.1 s after the start
  const auto r = report_of(t.result.err);
  ASSERT_TRUE(r.found) << t.result.err;
  EXPECT_EQ(r.periods, 500);
  EXPECT_EQ(r.skipped >= r.overruns, true);  // each overrun skips a deadline at least
  for (const double* f : {r.latency, r.compute})
    EXPECT_TRUE(f[0] <= f[1] && f[1] <= f[2] && f[2] <= f[3]) << t.result.err;
}

// Every 10th period spins 1 ms, five sampling periods: 50 overruns in 500
// periods, each ending after at least 4 more deadlines have passed.
TEST(RealTimeRun, ABlockThatSpinsEveryTenthPeriodOverrunsAndSkips) {
  orvel_test::TempWorkingDir dir;  // the probe model records into a file
  RunOptions o;
  o.env = {"PROBE_SPIN_EVERY=10", "PROBE_SPIN_US=1000"};
  o.working_dir = dir.path().string();
  const auto t = timed_run({PROBE_MODEL_PATH, "-R", "-f", "0.1"}, o);
  EXPECT_EQ(t.result.exit_status, 0) << t.result.err;
  const auto r = report_of(t.result.err);
  ASSERT_TRUE(r.found) << t.result.err;
  EXPECT_EQ(r.periods, 500);  // the model time still advances once a period
  EXPECT_GE(r.overruns, 50);
  EXPECT_GE(r.skipped, 4 * 50);
  EXPECT_GE(r.compute[3], 1000.0);
  // 500 periods and 200 skipped slots of the grid: 0.14 s at least.
  EXPECT_GE(t.seconds, 0.14);
}

struct PriorityCase {
  std::vector<std::string> args;
  const char* line;
};
void PrintTo(const PriorityCase& c, std::ostream* os) {
  for (const auto& a : c.args) *os << a << ' ';
}
class LoopPriority : public ::testing::TestWithParam<PriorityCase> {};

// -R takes SCHED_FIFO at the -p priority, 99 when -p is absent or 0; the
// loop of an unpaced run keeps the ordinary policy.
TEST_P(LoopPriority, FollowsMinusP) {
  if (geteuid() != 0) GTEST_SKIP() << "SCHED_FIFO needs the privilege";
  orvel_test::TempWorkingDir dir;
  RunOptions o;
  o.env = {"PROBE_SHOW_SCHED=1"};
  o.working_dir = dir.path().string();
  auto args = GetParam().args;
  args.insert(args.begin(), PROBE_MODEL_PATH);
  const auto r = run_program(args, o);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_NE(r.err.find(GetParam().line), std::string::npos) << r.err;
}
INSTANTIATE_TEST_SUITE_P(
    Cases, LoopPriority,
    ::testing::Values(
        PriorityCase{{"-R", "-f", "0.001"}, "probe: policy=FIFO priority=99\n"},
        PriorityCase{{"-R", "-p", "0", "-f", "0.001"}, "probe: policy=FIFO priority=99\n"},
        PriorityCase{{"-p", "10", "-R", "-f", "0.001"}, "probe: policy=FIFO priority=10\n"},
        PriorityCase{{"-p", "10", "-f", "0.001"}, "probe: policy=other priority=0\n"}));

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// One row per period, in order, with the header the plot tool reads.
void expect_timing_rows(const std::string& csv, long periods) {
  const auto lines = lines_of(csv);
  ASSERT_EQ(static_cast<long>(lines.size()), periods + 1) << csv.substr(0, 200);
  EXPECT_EQ(lines[0], "period,latency_us,compute_us");
  for (long k = 0; k < periods; ++k) {
    const auto& line = lines[static_cast<std::size_t>(k + 1)];
    const auto fields = split(line, ',');
    ASSERT_EQ(fields.size(), 3u) << line;
    ASSERT_TRUE(is_number(fields[0], 0) && is_number(fields[1], 3) && is_number(fields[2], 3))
        << line;
    EXPECT_EQ(std::stol(fields[0]), k);
  }
}

TEST(TimingFile, HoldsOneRowPerPeriod) {
  orvel_test::TempWorkingDir dir;
  const auto path = (dir.path() / "timing.csv").string();
  const auto r = run_program({PMSM_TARGET_PATH, "-R", "-f", "0.01", "-T", path});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(report_of(r.err).periods, 50);
  expect_timing_rows(orvel_test::read_file(path), 50);
}

// An endless run stopped with Ctrl-C: as many rows as the report's periods.
TEST(TimingFile, OfARunEndedByCtrlCHoldsEveryPeriod) {
  orvel_test::TempWorkingDir dir;
  RunOptions o;
  o.env = {"PROBE_MARK_AT=500"};
  o.working_dir = dir.path().string();
  o.signal_after_output = SIGINT;
  o.signal_when_out_contains = "probe: period 500\n";
  const auto r = run_program({PROBE_MODEL_PATH, "-R", "-T", "timing.csv"}, o);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  const auto report = report_of(r.err);
  ASSERT_TRUE(report.found) << r.err;
  EXPECT_GE(report.periods, 500);
  expect_timing_rows(orvel_test::read_file(dir.path() / "timing.csv"), report.periods);
}

TEST(TimingFile, ThatCannotBeCreatedEndsTheProgramBeforeAnyBlockRuns) {
  orvel_test::TempWorkingDir dir;
  RunOptions o;
  o.working_dir = dir.path().string();
  const auto r = run_program({PROBE_MODEL_PATH, "-R", "-f", "1", "-T", "no/such/dir/t.csv"}, o);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.err,
            "real-time: cannot create the timing file \"no/such/dir/t.csv\": No such file or "
            "directory\n");
}

// A model whose sampling period is no length cannot be paced: said, status
// 1, before any block runs.
TEST(RealTimeRun, ASamplingPeriodThatIsNoLengthIsRefused) {
  for (const char* tsamp : {"0", "-0.001", "nan", "1e-12"}) {
    orvel_test::TempWorkingDir dir;
    RunOptions o;
    o.env = {std::string("PROBE_TSAMP=") + tsamp};
    o.working_dir = dir.path().string();
    const auto r = run_program({PROBE_MODEL_PATH, "-R", "-f", "1"}, o);
    EXPECT_EQ(r.exit_status, 1) << tsamp;
    EXPECT_EQ(r.err.rfind("real-time: a sampling period of ", 0), 0u) << r.err;
    EXPECT_EQ(r.err.find("probe: init"), std::string::npos) << r.err;
  }
}

// A CPU that this machine does not have: said on one line, run completed.
TEST(Refusals, PinningToAMissingCpuIsSaidAndTheRunCompletes) {
  for (const char* cpu : {"999", "5000"}) {
    const auto r = run_program({PMSM_TARGET_PATH, "-R", "-f", "0.01", "-c", cpu});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(r.err.find(std::string("real-time: pinning the loop to CPU ") + cpu +
                         " refused: Invalid argument; running without it\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(report_of(r.err).periods, 50) << r.err;
  }
}

// The line that says what the run got, or "".
std::string granted_line(const std::string& err) {
  const std::string head = "real-time: running with ";
  const auto at = err.find(head);
  return at == std::string::npos ? "" : err.substr(at, err.find('\n', at) - at);
}

// A copy of the target that user nobody can read and run, wherever the
// build tree is, in a directory nobody may write to.
struct NobodysCopy {
  NobodysCopy() {
    chmod(dir.path().c_str(), 0777);
    std::filesystem::copy_file(PMSM_TARGET_PATH, program);
    chmod(program.c_str(), 0755);
  }
  orvel_test::TempWorkingDir dir;
  std::filesystem::path program = dir.path() / "pmsm_target";
};

bool can_run_as_nobody(std::string& why) {
  if (geteuid() != 0) why = "needs root to start the program as nobody";
  for (const char* tool : {"/usr/bin/setpriv", "/usr/bin/prlimit"})
    if (access(tool, X_OK) != 0) why = std::string(tool) + " is missing";
  return why.empty();
}

// The address and thread sanitizers turn mlockall into a no-op that succeeds.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kMlockallIsReal = false;
#else
constexpr bool kMlockallIsReal = true;
#endif

// Run as user nobody without capabilities: SCHED_FIFO, mlockall and
// /dev/cpu_dma_latency are each refused with a line naming it and why, one
// line says what the run got, and the run still gives all its periods, at
// every locked-memory limit: none, a tiny one and Debian's default of 8 MiB
// (which once let mlockall succeed and the stack pre-fault crash).
struct MemlockCase {
  const char* limit;  // for prlimit --memlock
  const char* reason;  // in the refusal: the system's text, and the limit in KiB
};
class UnprivilegedRun : public ::testing::TestWithParam<MemlockCase> {};

TEST_P(UnprivilegedRun, GetsALinePerRefusalAndAFullRun) {
  std::string why;
  if (!can_run_as_nobody(why)) GTEST_SKIP() << why;
  NobodysCopy copy;
  RunOptions o;
  o.working_dir = copy.dir.path().string();
  const std::string limit = std::string("--memlock=") + GetParam().limit + ":" + GetParam().limit;
  const auto r =
      run_program({"/usr/bin/prlimit", limit, "--rtprio=0:0", "/usr/bin/setpriv",
                   "--reuid=65534", "--regid=65534", "--clear-groups", "--inh-caps=-all",
                   "--bounding-set=-all", copy.program.string(), "-R", "-f", "0.01"},
                  o);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  std::vector<std::string> what = {"SCHED_FIFO at priority 99", "holding /dev/cpu_dma_latency at 0"};
  // The program maps more than any of these limits: locking is refused
  // (ENOMEM), never a crash.
  if (kMlockallIsReal) what.insert(what.begin() + 1, "locking memory (mlockall)");
  const auto lines = lines_of(r.err);
  ASSERT_EQ(lines.size(), what.size() + 2) << r.err;
  // What and why: the reason is the system's own text for the error.
  const std::string tail = "; running without it";
  for (std::size_t i = 0; i < what.size(); ++i) {
    const std::string head = std::string("real-time: ") + what[i] + " refused: ";
    const auto& line = lines[i];
    EXPECT_EQ(line.rfind(head, 0), 0u) << line;
    ASSERT_GT(line.size(), head.size() + tail.size()) << line;  // a reason in between
    EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << line;
  }
  if (kMlockallIsReal) {
    EXPECT_EQ(lines[1], std::string("real-time: locking memory (mlockall) refused: ") +
                            GetParam().reason + "; running without it");
  }
  const std::string got = lines[what.size()];
  EXPECT_EQ(got.rfind("real-time: running with SCHED_OTHER, ", 0), 0u) << got;
  if (kMlockallIsReal) {
    EXPECT_NE(got.find(", memory not locked, "), std::string::npos) << got;
  }
  EXPECT_NE(got.find(", cpu_dma_latency not held, period 200 us"), std::string::npos) << got;
  EXPECT_EQ(report_of(r.err).periods, 50) << r.err;
}
INSTANTIATE_TEST_SUITE_P(Limits, UnprivilegedRun,
                         ::testing::Values(
                             // No lockable memory at all: the kernel refuses outright.
                             MemlockCase{"0", "Operation not permitted"},
                             MemlockCase{"65536", "Cannot allocate memory (the program maps more "
                                                  "than the locked-memory limit of 64 KiB, ulimit -l)"},
                             MemlockCase{"8388608", "Cannot allocate memory (the program maps more "
                                                    "than the locked-memory limit of 8192 KiB, ulimit -l)"}));

// With no limit on locked memory (the CAP_IPC_LOCK capability, or an
// unlimited ulimit -l where this machine allows raising it), memory is
// locked, later allocations included, and the run completes.
TEST(UnlimitedLockedMemory, LocksAndRunsAsAnOrdinaryUser) {
  std::string why;
  if (!can_run_as_nobody(why)) GTEST_SKIP() << why;
  std::vector<std::vector<std::string>> ways = {
      {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
       "--inh-caps=-all,+ipc_lock", "--ambient-caps=+ipc_lock"}};
  if (run_program({"/usr/bin/prlimit", "--memlock=unlimited:unlimited", "/bin/true"}).exit_status == 0)
    ways.push_back({"/usr/bin/prlimit", "--memlock=unlimited:unlimited", "/usr/bin/setpriv",
                    "--reuid=65534", "--regid=65534", "--clear-groups", "--inh-caps=-all"});
  else
    std::cout << "this machine's hard limit cannot be raised: unlimited ulimit -l not tried\n";
  for (auto argv : ways) {
    NobodysCopy copy;
    RunOptions o;
    o.working_dir = copy.dir.path().string();
    argv.insert(argv.end(), {copy.program.string(), "-R", "-f", "0.01"});
    const auto r = run_program(argv, o);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err.find("locking memory"), std::string::npos) << r.err;
    EXPECT_NE(granted_line(r.err).find(", memory locked, "), std::string::npos) << r.err;
    EXPECT_EQ(report_of(r.err).periods, 50) << r.err;
  }
}

// Everything granted (root): the line names the priority, the CPU and the
// period the run was given.
TEST(GrantedLine, SaysWhatTheRunGot) {
  if (geteuid() != 0) GTEST_SKIP() << "SCHED_FIFO needs the privilege";
  cpu_set_t mine;
  ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
  int cpu = 0;
  while (!CPU_ISSET(cpu, &mine)) ++cpu;
  const auto r = run_program({PMSM_TARGET_PATH, "-R", "-f", "0.01", "-p", "42", "-c", std::to_string(cpu)});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  const std::string dma = access("/dev/cpu_dma_latency", W_OK) == 0 ? "held at 0" : "not held";
  EXPECT_EQ(granted_line(r.err), "real-time: running with SCHED_FIFO priority 42, memory locked, CPU " +
                                     std::to_string(cpu) + ", cpu_dma_latency " + dma +
                                     ", period 200 us")
      << r.err;
  // Said once, before the report, which stays the last line.
  EXPECT_EQ(r.err.find("real-time: running with"), r.err.rfind("real-time: running with"));
  EXPECT_EQ(report_of(r.err).periods, 50) << r.err;
}

// A timing file that cannot take its rows: the system's reason, status 1,
// after a complete run and report.
TEST(TimingFile, ThatCannotBeWrittenSaysWhyAndEndsWithStatusOne) {
  const auto r = run_program({PMSM_TARGET_PATH, "-R", "-f", "0.01", "-T", "/dev/full"});
  EXPECT_EQ(r.exit_status, 1) << r.err;
  EXPECT_NE(r.err.find("real-time: writing the timing file \"/dev/full\" failed: No space left on device\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("real-time: periods=50 "), std::string::npos) << r.err;
}

// -T naming the file of a recording block, however it is spelt: refused
// before any block runs, and the recording already there is left as it was.
TEST(TimingFile, ThatIsARecordingIsRefusedAndLeftAlone) {
  for (const char* spelling : {"plot2.csv", "./plot2.csv", "sub/../plot2.csv", "link.csv", "@abs"}) {
    orvel_test::TempWorkingDir dir;
    const auto recording = dir.path() / "plot2.csv";
    { std::ofstream(recording) << "earlier run\n"; }
    std::filesystem::create_directory(dir.path() / "sub");
    std::filesystem::create_symlink("plot2.csv", dir.path() / "link.csv");
    const std::string path = std::string(spelling) == "@abs" ? recording.string() : spelling;
    RunOptions o;
    o.working_dir = dir.path().string();
    const auto r = run_program({PMSM_SIM_PATH, "-R", "-f", "0.01", "-T", path}, o);
    EXPECT_EQ(r.exit_status, 1) << spelling;
    EXPECT_EQ(r.err, "real-time: the timing file \"" + path +
                         "\" is the recording of block \"rec_plot2\": give -T another file\n");
    EXPECT_EQ(orvel_test::read_file(recording), "earlier run\n") << spelling;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "plot1.csv")) << "a block ran";
  }
  // Another name in the same directory is no recording: the run goes on.
  orvel_test::TempWorkingDir dir;
  RunOptions o;
  o.working_dir = dir.path().string();
  const auto r = run_program({PMSM_SIM_PATH, "-R", "-f", "0.01", "-T", "plot2.timing.csv"}, o);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  expect_timing_rows(orvel_test::read_file(dir.path() / "plot2.timing.csv"), 50);
}

// A FIFO that no process reads would hold the program before its first
// period: refused at once with the reason.
TEST(TimingFile, AFifoWithoutAReaderIsRefusedWithoutWaiting) {
  orvel_test::TempWorkingDir dir;
  const auto fifo = dir.path() / "timing.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  RunOptions o;
  o.timeout_seconds = 20;  // a failure bound: the fault is a program that never ends
  const auto r = run_program({PMSM_TARGET_PATH, "-R", "-f", "0.01", "-T", fifo.string()}, o);
  EXPECT_EQ(r.exit_status, 1) << r.err;
  EXPECT_EQ(r.err, "real-time: cannot create the timing file \"" + fifo.string() +
                       "\": No such device or address (a FIFO that no process reads)\n");
}

// A FIFO that a process reads takes the rows as a file does.
TEST(TimingFile, AFifoWithAReaderGetsEveryRow) {
  orvel_test::TempWorkingDir dir;
  const auto fifo = dir.path() / "timing.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // A writer of the test's own keeps the FIFO open until the program has
  // ended, so that the reader sees the end only then.
  const int keep = open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(keep, 0);
  fcntl(reader, F_SETFL, fcntl(reader, F_GETFL) & ~O_NONBLOCK);
  std::string rows;
  std::thread drain([&] {
    char buf[4096];
    for (ssize_t n; (n = read(reader, buf, sizeof buf)) > 0;) rows.append(buf, static_cast<std::size_t>(n));
  });
  const auto r = run_program({PMSM_TARGET_PATH, "-R", "-f", "0.01", "-T", fifo.string()});
  close(keep);
  drain.join();
  close(reader);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  expect_timing_rows(rows, 50);
}

// A final time beyond what a double holds is never reached: the run is
// endless, as with "-f inf"; Ctrl-C ends it in order.
TEST(FinalTime, ThatOverflowsToInfinityIsAnEndlessRunWithTheNotice) {
  for (const bool realtime : {false, true}) {
    orvel_test::TempWorkingDir dir;
    RunOptions o;
    o.env = {"PROBE_MARK_AT=500"};
    o.working_dir = dir.path().string();
    o.signal_after_output = SIGINT;
    o.signal_when_out_contains = "probe: period 500\n";
    std::vector<std::string> argv = {PROBE_MODEL_PATH, "-f", "1e400"};
    if (realtime) argv.push_back("-R");
    const auto r = run_program(argv, o);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    // As with no -f at all: the notice for a simulated run, none under -R.
    const bool noticed =
        r.err.rfind("No final time: the run goes on until Ctrl-C (-f <final time> sets one).\n", 0) == 0;
    EXPECT_EQ(noticed, !realtime) << r.err;
    if (realtime) {
      EXPECT_GE(report_of(r.err).periods, 500) << r.err;
    }
  }
}

}  // namespace
