// The FMU block driving the test units: the calls it makes and their order,
// the co-simulation steps of each output step, the data it moves, and every
// way its start-up or a period ends the run.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "blocks.h"
#include "block_under_test.hpp"
#include "fake_services.hpp"
#include "fmu_fun.h"
#include "fmu_test_support.hpp"
#include "protocol_checks.hpp"

namespace {

using orvel_fmu_test::exists;
using orvel_fmu_test::run_in_child;
using orvel_fmu_test::Scratch;
using orvel_test::BlockUnderTest;

// The leading fields of the block's state, which its users may rely on.
struct FmuStruct {
  // Read by casting ptrPar, so the order and types of these two fields must match the start of the
  // block's own record.
  FMU* fmu;
  fmi2Component c;
};

// A format with a single conversion ignores the second value, so such callers pass 0 for b. The
// expected lines use %.17g because the unit logs doubles with 17 digits, which tells neighbouring
// values apart.
std::string fmt(const char* format, double a, double b) {
  char buf[128];
  std::snprintf(buf, sizeof buf, format, a, b);
  return buf;
}

// Lays out the references as two leading entries, then inputs, then outputs, in port order: {0, 4}
// and {5, 2, 3} become {7, 7, 0, 4, 5, 2, 3}.
std::vector<int> int_parameters(const std::vector<int>& in_refs, const std::vector<int>& out_refs) {
  std::vector<int> p{7, 7};  // not read by the block
  p.insert(p.end(), in_refs.begin(), in_refs.end());
  p.insert(p.end(), out_refs.begin(), out_refs.end());
  return p;
}

// Runs one staged unit through the block and reads the unit's own call log. The order is init,
// then period, then end: the log functions are null before init and point into the unit's library,
// so they must not be used once end has let that library go. Inputs start at 0 and outputs at -1,
// so an output the block never wrote stands out.
class UnitBlock {
 public:
  UnitBlock(const Scratch& s, const std::string& unit, double ts, double dt,
            std::vector<int> in_refs, std::vector<int> out_refs)
      : path_(s.stage(unit, unit + ".fmu")),
        block_(std::vector<double>(in_refs.size(), 0.0), std::vector<double>(out_refs.size(), -1.0),
               {ts, dt}, int_parameters(in_refs, out_refs), path_) {
    orvel_test::clear_stop_requests();  // a stop left over would end the start-up at once
  }

  python_block* record() { return block_.record(); }
  BlockUnderTest& block() { return block_; }
  const std::string& path() const { return path_; }
  // Null before the start-up, after a failed one and after the end phase, so callers must not
  // follow it then.
  FmuStruct* state() { return static_cast<FmuStruct*>(block_.record()->ptrPar); }

  void init() {
    FMUinterface(FLAG_INIT, record());
    // Looking the functions up through the block's own handle reaches the very copy of the library
    // whose calls are being recorded.
    void* h = state()->fmu->dllHandle;
    log_ = reinterpret_cast<const char* (*)()>(dlsym(h, "unit_call_log"));
    clear_ = reinterpret_cast<void (*)()>(dlsym(h, "unit_clear_call_log"));
    callbacks_ = reinterpret_cast<const fmi2CallbackFunctions* (*)()>(dlsym(h, "unit_callbacks"));
    ASSERT_NE(log_, nullptr);
  }
  // The time is set first because the block takes the start of its steps from the model time, not
  // from an argument.
  void period(double t) {
    orvel_test::set_run_time(t);
    FMUinterface(FLAG_OUTPUT, record());
  }
  // Keeps the unit's library mapped across the end phase so that its log
  // can still be read afterwards.
  std::string end() {
    // RTLD_NOLOAD adds a reference to a library that is already mapped and returns null otherwise,
    // in which case the log comes back empty. The path has to be worked out before FLAG_END, since
    // library() reads the state that phase clears.
    void* keep = dlopen(library().c_str(), RTLD_NOW | RTLD_NOLOAD);
    FMUinterface(FLAG_END, record());
    // Copied into a string before dlclose, which may unmap the memory the log pointer refers to.
    std::string l = keep ? log_() : "";
    if (keep) dlclose(keep);
    return l;
  }
  std::string log() const { return log_(); }
  std::string unpack_dir() { return getUnpackDirectory(state()->fmu); }
  void clear_log() const { clear_(); }
  const fmi2CallbackFunctions* callbacks() const { return callbacks_(); }
  // The file is named after the model identifier in the description, not after the staged archive:
  // the unit "status" has the identifier "status_unit", so its library ends in
  // /binaries/linux64/status_unit.so.
  std::string library() const {
    const char* id = getAttributeValue(
        reinterpret_cast<Element*>(getCoSimulation(const_cast<UnitBlock*>(this)->state()->fmu->modelDescription)),
        att_modelIdentifier);
    return std::string(getUnpackDirectory(const_cast<UnitBlock*>(this)->state()->fmu)) +
           "/binaries/linux64/" + id + ".so";
  }

 private:
  // Must stay declared before block_, whose initialiser uses it; members are initialised in
  // declaration order.
  std::string path_;
  BlockUnderTest block_;
  const char* (*log_)() = nullptr;
  void (*clear_)() = nullptr;
  const fmi2CallbackFunctions* (*callbacks_)() = nullptr;
};

// The newline that closes the log adds no empty entry, so the size of the result is the number of
// logged calls.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// ---- start-up ----------------------------------------------------------------

struct InitCase {
  const char* name;
  const char* unit;
  const char* identifier;
  const char* guid;
  // Starts with 1 and the tolerance when the description gives one, and with 0 0 when it does not.
  // The long number in the first case is 1e-06 printed with 17 digits.
  const char* experiment;  // the setupExperiment line
};
// GoogleTest finds this by its name and argument type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const InitCase& c, std::ostream* os) { *os << c.name; }
class Startup : public testing::TestWithParam<InitCase> {};

TEST_P(Startup, InstantiatesSetsUpAndInitialisesInOrderWithTheToleranceOfTheDescription) {
  const auto& c = GetParam();
  Scratch s;
  UnitBlock u(s, c.unit, 0.1, 0.1, {}, {});
  testing::internal::CaptureStdout();
  u.init();
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_NE(u.state(), nullptr);
  // The whole log is compared, so an extra, missing or reordered call fails as surely as a wrong
  // argument.
  EXPECT_EQ(u.log(), std::string("instantiate ") + c.identifier + " 1 " + c.guid + " file://" +
                         u.unpack_dir() + "/resources/ 0 0\n" + c.experiment +
                         "\nenterInitializationMode\nexitInitializationMode\n");
  // The record handed over: the logger to standard error, zero-filling allocator, free.
  const fmi2CallbackFunctions* cb = u.callbacks();
  ASSERT_NE(cb, nullptr);
  EXPECT_EQ(cb->logger, &fmuLogger);
  EXPECT_EQ(cb->allocateMemory, &calloc);
  EXPECT_EQ(cb->freeMemory, &free);
  EXPECT_EQ(cb->stepFinished, nullptr);
  EXPECT_EQ(cb->componentEnvironment, nullptr);
  u.end();
}
INSTANTIATE_TEST_SUITE_P(
    Cases, Startup,
    testing::Values(
        InitCase{"ToleranceGiven", "feedthrough", "feedthrough", "{6f1c2f43-0000-4000-8000-feedf00d0001}",
                 "setupExperiment 1 9.9999999999999995e-07 0 0 0"},
        InitCase{"ExperimentWithoutTolerance", "lag", "lag", "{6f1c2f43-0000-4000-8000-1a9000000002}",
                 "setupExperiment 0 0 0 0 0"},
        InitCase{"NoDefaultExperiment", "status", "status_unit",
                 "{6f1c2f43-0000-4000-8000-5747e5000003}", "setupExperiment 0 0 0 0 0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FMUinterface, IgnoresFlagsWithoutAPhase) {
  Scratch s;
  UnitBlock u(s, "feedthrough", 0.1, 0.1, {0}, {2});
  u.init();
  // Drops the start-up calls, so that the empty log below speaks for the ignored flags alone.
  u.clear_log();
  orvel_test::expect_flags_ignored(FMUinterface, u.block(), {0, 5, -1, FLAG_UPDATE});
  EXPECT_EQ(u.log(), "");
  u.end();
}

// ---- output steps ------------------------------------------------------------

struct StepCase {
  const char* name;
  // Block period and communication step: a period of ts is covered by several steps of dt.
  double ts, dt;
  int periods;
  int steps;  // doStep calls per output step
};
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }
class Stepping : public testing::TestWithParam<StepCase> {};

TEST_P(Stepping, ReadsWritesThenAdvancesByTheBlockPeriodFromTheModelTime) {
  const auto& c = GetParam();
  Scratch s;
  UnitBlock u(s, "feedthrough", c.ts, c.dt, {0}, {2});
  u.init();
  double T = 0.0;  // accumulated as the main program does
  for (int k = 0; k < c.periods; ++k) {
    SCOPED_TRACE("period " + std::to_string(k) + " at " + fmt("%.17g", T, 0));
    u.clear_log();
    u.block().input(0) = k;
    u.period(T);
    const auto l = lines(u.log());
    // One getReal and one setReal come before the steps, so five steps per period give seven
    // lines.
    ASSERT_EQ(l.size(), 2u + c.steps) << u.log();
    EXPECT_EQ(l[0], "getReal 1 2");
    EXPECT_EQ(l[1], fmt("setReal 1 0=%.17g", k, 0));
    // Each period starts afresh from the model time and adds dt step by step, and the text match
    // demands the same rounding. With ts 0.5 and dt 0.1 the second period steps from 0.5, 0.6,
    // 0.7, 0.7999999999999999 and 0.8999999999999999. Another addition gives 0.9999999999999999,
    // still below 1, so a loop that merely compared times would take a sixth step.
    double t = T;
    for (int n = 0; n < c.steps; ++n) {
      EXPECT_EQ(l[2 + n], fmt("doStep %.17g %.17g 1", t, c.dt));
      t = t + c.dt;
    }
    T = T + c.ts;
  }
  u.end();
}
INSTANTIATE_TEST_SUITE_P(
    Cases, Stepping,
    testing::Values(StepCase{"PeriodEqualsStep", 0.001, 0.001, 600, 1},
                    StepCase{"TwoStepsPerPeriod", 0.5, 0.25, 4, 2},
                    // Accumulating 0.1 falls short of the period end by a
                    // rounding error in some periods: still five steps.
                    StepCase{"FiveTenthsInTenths", 0.5, 0.1, 40, 5},
                    StepCase{"ThreeTenthsInTenths", 0.3, 0.1, 40, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FMUinterface, AtModelTimeHalfOneStepFromThere) {
  Scratch s;
  UnitBlock u(s, "feedthrough", 0.25, 0.25, {}, {3});
  u.init();
  // Two periods of 0.25 bring the unit to 0.5. Doubles hold these values exactly, so the checks
  // below can ask for equality.
  u.period(0.0);
  u.period(0.25);
  u.clear_log();
  u.period(0.5);
  EXPECT_EQ(u.log(), "getReal 1 3\ndoStep 0.5 0.25 1\n");  // no inputs: no setReal
  EXPECT_EQ(u.block().output(0), 0.5);  // the unit's time before this step
  u.end();
}

TEST(FMUinterface, WithoutOutputsStillReadsNothing) {
  Scratch s;
  UnitBlock u(s, "feedthrough", 0.1, 0.1, {0}, {});
  u.init();
  u.clear_log();
  u.period(0.0);
  // The read is made even with a count of 0, whereas a block without inputs leaves setReal out
  // altogether.
  EXPECT_EQ(u.log(), "getReal 0\nsetReal 1 0=0\ndoStep 0 0.10000000000000001 1\n");
  u.end();
}

TEST(FMUinterface, OutputsShowTheUnitBeforeTheStepAndInputsActInTheStepThatFollows) {
  Scratch s;
  // Ports in an order unlike the value references: inputs u1, u2; outputs d, y, time.
  UnitBlock u(s, "feedthrough", 0.1, 0.1, {0, 4}, {5, 2, 3});
  u.init();
  struct Period { double u1, u2, d, y, time; };
  // The outputs in a row answer the inputs of the row before. Inputs 3 and 1 show up one period
  // later as d = 3 - 1 = 2 and y = 2 * 3 = 6; inputs 5 and -2 then give d = 7 and y = 10. The
  // first row shows the unit's initial zeros.
  const Period expected[] = {{3, 1, 0, 0, 0}, {5, -2, 2, 6, 0.1}, {0, 0, 7, 10, 0.2}};
  double T = 0;
  for (const auto& p : expected) {
    u.block().input(0) = p.u1;
    u.block().input(1) = p.u2;
    u.clear_log();
    u.period(T);
    EXPECT_EQ(u.block().output(0), p.d);
    EXPECT_EQ(u.block().output(1), p.y);
    EXPECT_EQ(u.block().output(2), p.time);
    EXPECT_EQ(lines(u.log())[1], fmt("setReal 2 0=%.17g 4=%.17g", p.u1, p.u2));
    T = T + 0.1;
  }
  // The log still holds the last period. The references appear in port order, 5 2 3, not sorted.
  EXPECT_EQ(lines(u.log())[0], "getReal 3 5 2 3");
  u.end();
}

TEST(FMUinterface, FirstOrderLagFollowsItsExactSolution) {
  Scratch s;
  // Ten steps of dt make up one period of ts, which is the count of the inner loop below.
  const double ts = 0.05, dt = 0.005, tau = 0.25;  // tau is in the unit's resources
  UnitBlock u(s, "lag", ts, dt, {1}, {0});
  u.init();
  u.block().input(0) = 1.0;
  double T = 0, x = 0;
  for (int k = 0; k < 40; ++k) {
    u.period(T);
    // Equality holds only because x is advanced by the same operations in the same order as in the
    // unit. The next check uses the closed form and needs a tolerance, since rounding builds up
    // over the steps. At k = 1, T is 0.05 and both are close to 1 - exp(-0.2), about 0.1813.
    EXPECT_EQ(u.block().output(0), x) << "period " << k;  // the unit's own recurrence
    EXPECT_NEAR(u.block().output(0), 1.0 - std::exp(-T / tau), 1e-12) << "period " << k;
    // Advanced after the checks, because the output of a period shows the unit before that
    // period's steps.
    for (int n = 0; n < 10; ++n) x = 1.0 + (x - 1.0) * std::exp(-dt / tau);
    T = T + ts;
  }
  u.end();
}

TEST(FMUinterface, ARefusedStepIsAskedForAgainWithTheSameArguments) {
  Scratch s;
  setenv("ORVEL_TEST_UNIT_REQUESTS", "setupExperiment=1,doStepRefusals=3", 1);
  UnitBlock u(s, "status", 0.2, 0.1, {0}, {2});
  u.init();  // a warning from setupExperiment lets initialisation go on
  // The unit has taken in its requests by now, as the refusals still come during the period.
  // Unsetting the variable keeps them away from units started later in this process.
  unsetenv("ORVEL_TEST_UNIT_REQUESTS");
  u.clear_log();
  u.period(0.0);
  // Three refusals and the accepted fourth try make four equal lines from time 0. Only then does
  // the start move on to 0.1 for the second step of the period.
  EXPECT_EQ(u.log(),
            "getReal 1 2\nsetReal 1 0=0\n"
            "doStep 0 0.10000000000000001 1\ndoStep 0 0.10000000000000001 1\n"
            "doStep 0 0.10000000000000001 1\ndoStep 0 0.10000000000000001 1\n"
            "doStep 0.10000000000000001 0.10000000000000001 1\n");
  u.end();
}

TEST(FMUinterface, EndTerminatesFreesAndRemovesTheUnpackedFiles) {
  Scratch s;
  UnitBlock u(s, "feedthrough", 0.1, 0.1, {0}, {2});
  u.init();
  u.period(0.0);
  // Read while the state exists; after the end phase there is no record left to ask.
  const std::string dir = u.unpack_dir();
  ASSERT_TRUE(exists(dir));
  u.clear_log();
  EXPECT_EQ(u.end(), "terminate\nfreeInstance\n");
  EXPECT_EQ(u.record()->ptrPar, nullptr);
  EXPECT_FALSE(exists(dir));
  EXPECT_TRUE(exists(u.path()));
}

TEST(FMUinterface, EndRightAfterInit) {
  Scratch s;
  UnitBlock u(s, "lag", 0.1, 0.1, {1}, {0});
  u.init();
  const std::string dir = u.unpack_dir();
  u.clear_log();
  EXPECT_EQ(u.end(), "terminate\nfreeInstance\n");
  EXPECT_FALSE(exists(dir));
}

// ---- start-ups that fail with status 1 -----------------------------------------

struct FailureCase {
  const char* name;
  const char* unit;
  // For the FMI calls the number is the fmi2Status to return: 1 warning, 2 discard, 3 error, 4
  // fatal, 5 pending. For instantiate, 1 yields a null instance and 2 a call that never returns.
  const char* requests;  // ORVEL_TEST_UNIT_REQUESTS
  double dt;
  const char* out;       // exact standard output
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
class StartFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(StartFailure, EndsTheRunWithStatusOneItsMessageAndNothingLeftUnpacked) {
  const auto& c = GetParam();
  Scratch s;
  UnitBlock u(s, c.unit, 0.1, c.dt, {0}, {2});
  // A failed start ends the process, so it runs in a child. The requests are set there too and
  // need no clean-up in the parent.
  auto r = run_in_child([&] {
    setenv("ORVEL_TEST_UNIT_REQUESTS", c.requests, 1);
    // The block is called directly because init() would go on to follow the state pointer, which a
    // failed start leaves null.
    FMUinterface(FLAG_INIT, u.record());
    // Status 99 cannot be mistaken for the expected 1, so a record left behind fails the status
    // check.
    if (u.record()->ptrPar != nullptr) std::_Exit(99);  // a failed start keeps nothing
  });
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, c.out);
  // Searched after the child has ended and by its process id, so whatever its exit failed to
  // remove is found.
  EXPECT_EQ(orvel_fmu_test::unpack_dirs_of(r.pid), std::vector<std::string>{});
}
INSTANTIATE_TEST_SUITE_P(
    Cases, StartFailure,
    testing::Values(
        FailureCase{"InstantiateGivesNull", "status", "instantiate=1", 0.1,
                    "could not instantiate model\n"},
        FailureCase{"SetupDiscard", "status", "setupExperiment=2", 0.1,
                    "could not initialize model; failed FMI setup experiment\n"},
        FailureCase{"SetupError", "status", "setupExperiment=3", 0.1,
                    "could not initialize model; failed FMI setup experiment\n"},
        FailureCase{"SetupFatal", "status", "setupExperiment=4", 0.1,
                    "could not initialize model; failed FMI setup experiment\n"},
        FailureCase{"SetupPending", "status", "setupExperiment=5", 0.1,
                    "could not initialize model; failed FMI setup experiment\n"},
        FailureCase{"EnterError", "status", "enterInitializationMode=3", 0.1,
                    "could not initialize model; failed FMI enter initialization mode\n"},
        FailureCase{"ExitError", "status", "exitInitializationMode=3", 0.1,
                    "could not initialize model; failed FMI exit initialization mode\n"},
        FailureCase{"StepSizeZero", "feedthrough", "", 0.0,
                    "could not initialize model; the communication step size must be positive\n"},
        FailureCase{"StepSizeNegative", "feedthrough", "", -0.1,
                    "could not initialize model; the communication step size must be positive\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartFailure, AnArchiveThatCannotBeUnpackedEndsTheRun) {
  Scratch s;
  // The integers follow the layout of int_parameters: two leading entries, then input reference 0
  // and output reference 2.
  BlockUnderTest b({0}, {0}, {0.1, 0.1}, {0, 0, 0, 2}, s.file("missing.fmu"));
  auto r = run_in_child([&] { FMUinterface(FLAG_INIT, b.record()); });
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, 1);
  // Only the beginning is compared, because the reason after the path is left open.
  EXPECT_EQ(r.out.rfind("error: could not unpack " + s.file("missing.fmu") + ": ", 0), 0u) << r.out;
}

// The archive path follows the "$NAME" rule of every device path.
TEST(FMUinterface, APathOfTheFormDollarNameIsTakenFromTheEnvironment) {
  Scratch s;
  const std::string real = s.stage("feedthrough", "elsewhere/unit.fmu");
  setenv("ORVEL_TEST_FMU_PATH", real.c_str(), 1);
  BlockUnderTest b({0}, {0}, {0.1, 0.1}, {0, 0, 0, 2}, "$ORVEL_TEST_FMU_PATH");
  // This test does not go through UnitBlock, whose constructor would otherwise clear old stop
  // requests.
  orvel_test::clear_stop_requests();
  FMUinterface(FLAG_INIT, b.record());
  ASSERT_NE(b.record()->ptrPar, nullptr);
  b.input(0) = 4;
  // Hands u = 4 to the unit and steps it. The resulting 8 can be seen only in the next output
  // phase, which reads before it steps.
  FMUinterface(FLAG_OUTPUT, b.record());
  orvel_test::set_run_time(0.1);
  FMUinterface(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), 8.0);  // y = 2 u, read before the second step
  FMUinterface(FLAG_END, b.record());
  unsetenv("ORVEL_TEST_FMU_PATH");
  // The block still holds the "$" form of the path, so with the variable unset the same record now
  // fails at the lookup.
  auto r = run_in_child([&] { FMUinterface(FLAG_INIT, b.record()); });
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "environment variable \"ORVEL_TEST_FMU_PATH\" not set\n");
}

// ---- a period the unit refuses: the run ends through the stop path ---------

struct StepFailureCase {
  const char* name;
  const char* unit;
  // doStepFrom=3 delays the doStep status to the third step. With ts equal to dt there is one step
  // per period, so periods 0 and 1 pass and the one at time 0.2 fails.
  const char* requests;
  int failing_period;   // periods before it run normally
  const char* message;  // of the stop request
  // Depends on how bad the status was. A warning or endless refusal still allows terminate and
  // freeInstance, an error or pending status only freeInstance, and a fatal status no call at all.
  const char* at_end;   // the calls the end pass still makes
};
void PrintTo(const StepFailureCase& c, std::ostream* os) { *os << c.name; }
class StepFailure : public testing::TestWithParam<StepFailureCase> {};

// Formerly the process ended with exit(1) inside the period: no end pass, so
// recordings were lost, and the unit was never freed.
TEST_P(StepFailure, RequestsAStopWithStatusOneAndMakesOnlyTheCallsTheStatusAllows) {
  const auto& c = GetParam();
  Scratch s;
  setenv("ORVEL_TEST_UNIT_REQUESTS", c.requests, 1);
  UnitBlock u(s, c.unit, 0.1, 0.1, {0}, {2});
  u.init();
  unsetenv("ORVEL_TEST_UNIT_REQUESTS");
  double T = 0;
  for (int k = 0; k < c.failing_period; ++k) {
    u.period(T);
    T = T + 0.1;
  }
  // Shows that the periods before the failing one asked for no stop, so the single request counted
  // below comes from the failing period.
  EXPECT_EQ(orvel_test::stop_requests(), 0);
  u.period(T);
  EXPECT_EQ(orvel_test::stop_requests(), 1);
  EXPECT_EQ(orvel_test::stop_status(), 1);
  EXPECT_EQ(orvel_test::stop_message(), c.message);
  // The period in which the stop is seen may call the block once more.
  u.clear_log();
  u.period(T + 0.1);
  // The block itself has to remember the failure, since the unit would log a further call whatever
  // status it returned.
  EXPECT_EQ(u.log(), "");
  // An instance the end pass may not free stays the unit's: kept reachable.
  static auto* kept = new std::vector<fmi2Component>;  // never destroyed
  // Has to happen before end(), which clears the state this reads.
  kept->push_back(u.state()->c);
  EXPECT_EQ(u.end(), c.at_end);
  // The request is held outside the block and would still be pending for the next test.
  orvel_test::clear_stop_requests();
}
INSTANTIATE_TEST_SUITE_P(
    Cases, StepFailure,
    testing::Values(
        StepFailureCase{"GetRealWarning", "status", "getReal=1", 0,
                        "could not advance model; FMI get real returned fmi2Warning at time 0",
                        "terminate\nfreeInstance\n"},
        StepFailureCase{"GetRealError", "status", "getReal=3", 0,
                        "could not advance model; FMI get real returned fmi2Error at time 0",
                        "freeInstance\n"},
        StepFailureCase{"SetRealWarning", "status", "setReal=1", 0,
                        "could not advance model; FMI set real returned fmi2Warning at time 0",
                        "terminate\nfreeInstance\n"},
        StepFailureCase{"StepErrorAfterTwoPeriods", "status", "doStep=3,doStepFrom=3", 2,
                        "could not advance model; FMI do step returned fmi2Error at time 0.2",
                        "freeInstance\n"},
        StepFailureCase{"StepFatalAfterTwoPeriods", "status", "doStep=4,doStepFrom=3", 2,
                        "could not advance model; FMI do step returned fmi2Fatal at time 0.2", ""},
        StepFailureCase{"StepPending", "status", "doStep=5", 0,
                        "could not advance model; FMI do step returned fmi2Pending at time 0",
                        "freeInstance\n"},
        StepFailureCase{"StepRefusedForEver", "refuse_step", "", 0,
                        "could not advance model; FMI do step refused 1000 times at time 0",
                        "terminate\nfreeInstance\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// After fmi2Error the unit gets no further step, however many periods follow:
// formerly a Discard-like retry loop asked 1000 times for a step it could
// never make.
TEST(FMUinterface, AfterAStepErrorOneStepOnlyWasAskedFor) {
  Scratch s;
  setenv("ORVEL_TEST_UNIT_REQUESTS", "doStep=3", 1);
  UnitBlock u(s, "status", 0.1, 0.1, {0}, {2});
  u.init();
  unsetenv("ORVEL_TEST_UNIT_REQUESTS");
  u.clear_log();
  // The first period logs the three calls expected below; the other four must add nothing.
  for (int k = 0; k < 5; ++k) u.period(0.0);
  EXPECT_EQ(u.log(), "getReal 1 2\nsetReal 1 0=0\ndoStep 0 0.10000000000000001 1\n");
  u.end();
  orvel_test::clear_stop_requests();
}

// A warning reports a step made: the next one starts where it ended, and the
// unit's message reaches standard error.
TEST(FMUinterface, AStepWithAWarningIsAStepMadeAndItsMessageReachesStandardError) {
  Scratch s;
  setenv("ORVEL_TEST_UNIT_REQUESTS", "doStep=1", 1);
  // A period of two steps is needed here: the second one starting at 0.1 proves that the step with
  // the warning was counted and not repeated.
  UnitBlock u(s, "status", 0.2, 0.1, {0}, {2});
  u.init();
  unsetenv("ORVEL_TEST_UNIT_REQUESTS");
  u.clear_log();
  // Capturing starts after init, so only messages from the two steps are compared.
  testing::internal::CaptureStderr();
  u.period(0.0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(u.log(), "getReal 1 2\nsetReal 1 0=0\ndoStep 0 0.10000000000000001 1\n"
                     "doStep 0.10000000000000001 0.10000000000000001 1\n");
  EXPECT_EQ(err, "fmu status_unit [unit] warning: step from 0\n"
                 "fmu status_unit [unit] warning: step from 0.1\n");
  EXPECT_EQ(orvel_test::stop_requests(), 0);
  u.end();
}

// ---- a unit whose instantiate never returns --------------------------------

// Formerly the start-up waited for ever and Ctrl-C could not end the run.
TEST(FMUinterface, AStopRequestEndsTheWaitForAnInstantiateThatNeverReturns) {
  Scratch s;
  // Built before the thread starts, because the constructor clears stop requests and could
  // otherwise wipe out the one the thread makes.
  UnitBlock u(s, "status", 0.1, 0.1, {0}, {2});
  setenv("ORVEL_TEST_UNIT_REQUESTS", "instantiate=2", 1);
  std::thread stopper([] {
    // The delay lets the start-up reach its wait, so the stop arrives while instantiate is
    // hanging.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    orvel_stop_run(0, nullptr);  // what Ctrl-C does through the main program
  });
  testing::internal::CaptureStderr();
  FMUinterface(FLAG_INIT, u.record());
  const std::string err = testing::internal::GetCapturedStderr();
  // Joined before the assertions: an ASSERT that returned early with the thread still joinable
  // would end the whole test program.
  stopper.join();
  unsetenv("ORVEL_TEST_UNIT_REQUESTS");
  EXPECT_EQ(err, "FMUinterface " + u.path() +
                     ": fmi2Instantiate had not returned when the run was stopped (checked every "
                     "10 ms); the unit is abandoned\n");
  // Unlike a failed start, a stopped one returns with its record in place, so the end phase can
  // still remove the unpacked files.
  ASSERT_NE(u.state(), nullptr);
  // Copied into a string now, as the end phase below lets go of the unit this text comes from.
  const std::string dir = getUnpackDirectory(u.state()->fmu);
  FMUinterface(FLAG_OUTPUT, u.record());  // no call into the abandoned unit
  FMUinterface(FLAG_END, u.record());
  EXPECT_EQ(u.record()->ptrPar, nullptr);
  EXPECT_FALSE(exists(dir));
  orvel_test::clear_stop_requests();
}

TEST(FMUinterface, AnInstantiateThatDoesNotReturnInTheBoundEndsTheStartUp) {
  Scratch s;
  UnitBlock u(s, "status", 0.1, 0.1, {0}, {2});
  auto r = run_in_child([&] {
    setenv("ORVEL_TEST_UNIT_REQUESTS", "instantiate=2", 1);
    // Shortens the wait to 0.2 s, and no stop is requested here, so the bound alone ends the
    // start-up. The value is repeated in the expected message.
    setenv("ORVEL_FMU_INSTANTIATE_TIMEOUT", "0.2", 1);
    FMUinterface(FLAG_INIT, u.record());
  });
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, 1);
  // The first line is printed by the unit itself, which proves that instantiate was really entered
  // before the time ran out.
  EXPECT_EQ(r.out, "unit: instantiate hangs\ncould not instantiate model; FMUinterface " + u.path() +
                       ": fmi2Instantiate did not return within 0.2 s (ORVEL_FMU_INSTANTIATE_TIMEOUT)\n");
  EXPECT_EQ(orvel_fmu_test::unpack_dirs_of(r.pid), std::vector<std::string>{});
}

}  // namespace
