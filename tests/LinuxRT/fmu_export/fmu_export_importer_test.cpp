// What an importer of an exported unit can rely on: hostile steps come back
// refused within a bound, a new instance starts from the description's start
// values whatever the one before did, exactly one of two racing
// instantiations wins, a unit whose block fails at start reports it and the
// importer lives on, and the timing of outputs after a step.
#include <gtest/gtest.h>

#include <barrier>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "block_under_test.hpp"
#include "blocks.h"
#include "fake_services.hpp"
#include "subprocess.hpp"
#include "temp_working_dir.hpp"
#include "unit_importer.hpp"

namespace {

using orvel_test::UnitImporter;

// Value references of the example's fmu: section, in file order.
constexpr fmi2ValueReference kRef = 1, kMeas = 2, kU = 3, kKp = 4, kKi = 5;
constexpr double kPeriod = 0.001;

// Runs body on a thread of its own and waits for it at most `bound`
// seconds: a call that never returns fails the test instead of holding it.
template <typename Body>
void within_bound(double bound, const char* what, Body body) {
  auto done = std::async(std::launch::async, body);
  if (done.wait_for(std::chrono::duration<double>(bound)) != std::future_status::ready) {
    ADD_FAILURE() << what << " did not return within " << bound << " s";
    std::fflush(nullptr);
    std::_Exit(1);  // the call still runs; nothing else can be tested
  }
  done.get();
}

class UnitCalls : public ::testing::Test, public UnitImporter {
 protected:
  void SetUp() override { load(FMU_LIBRARY, FMU_DESCRIPTION); }

  // The description's start value of every variable that has one.
  std::map<fmi2ValueReference, double> start_values() {
    std::map<fmi2ValueReference, double> starts;
    std::string path = FMU_DESCRIPTION;
    ModelDescription* md = parse(path.data());
    for (int i = 0; md != nullptr && i < getScalarVariableSize(md); ++i) {
      ScalarVariable* sv = getScalarVariable(md, i);
      if (const char* start = getAttributeValue(getTypeSpec(sv), att_start))
        starts[getValueReference(sv)] = std::strtod(start, nullptr);
    }
    freeModelDescription(md);
    return starts;
  }

  // One instance from instantiation: `periods` steps of one period with the
  // inputs of each period, the output u after each.
  std::vector<double> run(int periods, double (*ref)(int), double (*meas)(int)) {
    fmi2Component c = ready();
    std::vector<double> u;
    const fmi2ValueReference in[] = {kRef, kMeas}, out[] = {kU};
    for (int k = 0; k < periods; ++k) {
      const fmi2Real values[] = {ref(k), meas(k)};
      EXPECT_EQ(set_real(c, in, 2, values), fmi2OK);
      EXPECT_EQ(do_step(c, k * kPeriod, kPeriod, fmi2True), fmi2OK);
      fmi2Real y = 0;
      EXPECT_EQ(get_real(c, out, 1, &y), fmi2OK);
      u.push_back(y);
    }
    EXPECT_EQ(terminate(c), fmi2OK);
    free_instance(c);
    return u;
  }
};

double reference(int k) { return k < 100 ? 0.0 : 3.0; }
double measurement(int k) { return std::sin(0.01 * k); }
double other_reference(int k) { return 0.5 * k; }
double other_measurement(int k) { return -0.25 * k; }

struct HostileStep {
  double step;
  const char* reason;  // the start of the logged reason
};

TEST_F(UnitCalls, HostileStepsAreRefusedWithALoggedReasonAndLeaveTheUnitWhereItWas) {
  const char* not_positive = "is not a positive finite number of seconds";
  const char* too_many = "sampling periods of 0.001 s, more than the 2147483647 one step may hold";
  const char* not_whole = "is not a whole number of sampling periods of 0.001 s";
  const std::vector<HostileStep> steps = {
      {INFINITY, not_positive}, {-INFINITY, not_positive}, {NAN, not_positive},
      {0.0, not_positive},      {-0.0, not_positive},      {-0.001, not_positive},
      {1e20, too_many},         {DBL_MAX, too_many},       {2147483648.0 * kPeriod, too_many},
      {DBL_MIN, not_whole},     {0.0015, not_whole},       {4.9e-324, not_whole}};
  fmi2Component c = ready();
  const fmi2ValueReference in[] = {kRef}, out[] = {kU};
  const fmi2Real one[] = {1.0};
  ASSERT_EQ(set_real(c, in, 1, one), fmi2OK);
  for (const HostileStep& s : steps) {
    SCOPED_TRACE(s.step);
    const std::size_t lines = log.size();
    fmi2Status status = fmi2OK;
    within_bound(60, "fmi2DoStep", [&] { status = do_step(c, 0, s.step, fmi2True); });
    EXPECT_EQ(status, fmi2Error);
    ASSERT_EQ(log.size(), lines + 1);
    EXPECT_NE(log.back().find(s.reason), std::string::npos) << log.back();
    EXPECT_EQ(log.back().rfind("fmi2DoStep: the step ", 0), 0u) << log.back();
  }
  // Nothing ran: time and output are those of instantiation, and the unit
  // still steps.
  fmi2Real time = -1, u = -1;
  ASSERT_EQ(get_real_status(c, fmi2LastSuccessfulTime, &time), fmi2OK);
  EXPECT_EQ(time, 0.0);
  ASSERT_EQ(get_real(c, out, 1, &u), fmi2OK);
  EXPECT_EQ(u, 0.0);
  EXPECT_EQ(do_step(c, 0, kPeriod, fmi2True), fmi2OK);
  ASSERT_EQ(get_real(c, out, 1, &u), fmi2OK);
  EXPECT_EQ(u, 2.0 * 1.0 + 0.05 * 1.0);  // Kp e + Ki e after one period, by hand
  EXPECT_EQ(terminate(c), fmi2OK);
  free_instance(c);
}

TEST_F(UnitCalls, ANewInstanceStartsFromTheDescriptionsStartValuesBitForBit) {
  constexpr int kPeriods = 3000;
  const std::vector<double> first = run(kPeriods, reference, measurement);

  // An instance that changes parameters, winds up the integral and is freed
  // in the middle of its run, without fmi2Terminate.
  fmi2Component dirty = make("dirty");
  ASSERT_NE(dirty, nullptr);
  const fmi2ValueReference params[] = {kKp, kKi}, in[] = {kRef, kMeas};
  const fmi2Real changed[] = {7.0, 1.5};
  ASSERT_EQ(set_real(dirty, params, 2, changed), fmi2OK);
  ASSERT_EQ(setup(dirty, fmi2False, 0, 0, fmi2False, 0), fmi2OK);
  ASSERT_EQ(enter_init(dirty), fmi2OK);
  ASSERT_EQ(exit_init(dirty), fmi2OK);
  for (int k = 0; k < 500; ++k) {
    const fmi2Real values[] = {other_reference(k), other_measurement(k)};
    ASSERT_EQ(set_real(dirty, in, 2, values), fmi2OK);
    ASSERT_EQ(do_step(dirty, k * kPeriod, kPeriod, fmi2True), fmi2OK);
  }
  free_instance(dirty);

  // The next instance, the library still loaded, shows the description's
  // start values and the output of no period yet ...
  fmi2Component fresh = make("fresh");
  ASSERT_NE(fresh, nullptr);
  const auto starts = start_values();
  ASSERT_EQ(starts.size(), 4u);  // ref, meas, Kp, Ki
  for (const auto& [vr, start] : starts) {
    fmi2Real v = NAN;
    ASSERT_EQ(get_real(fresh, &vr, 1, &v), fmi2OK);
    EXPECT_EQ(v, start) << "value reference " << vr;
  }
  const fmi2ValueReference out[] = {kU};
  fmi2Real u = NAN;
  ASSERT_EQ(get_real(fresh, out, 1, &u), fmi2OK);
  EXPECT_EQ(u, 0.0);
  free_instance(fresh);
  // ... and runs as the first instance did, bit for bit.
  const std::vector<double> again = run(kPeriods, reference, measurement);
  ASSERT_EQ(again.size(), first.size());
  for (int k = 0; k < kPeriods; ++k) ASSERT_EQ(again[k], first[k]) << "period " << k;
}

TEST_F(UnitCalls, OfTwoThreadsInstantiatingAtOnceExactlyOneSucceeds) {
  constexpr int kRounds = 2000;
  int rounds_with_one = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::barrier start(2);
    fmi2Component got[2] = {nullptr, nullptr};
    auto racer = [&](int i) {
      start.arrive_and_wait();
      got[i] = make(i == 0 ? "first" : "second");
    };
    std::thread a(racer, 0), b(racer, 1);
    a.join();
    b.join();
    rounds_with_one += (got[0] != nullptr) + (got[1] != nullptr) == 1;
    for (fmi2Component c : got)
      if (c != nullptr) free_instance(c);
  }
  EXPECT_EQ(rounds_with_one, kRounds);
}

// The exact timing. An output read after fmi2DoStep(t, h) holds the signal
// of the step's last period, t + h - T, computed from the inputs set before
// the step: a step of one period shows the inputs' effect at once.
TEST_F(UnitCalls, AnOutputAfterAStepHoldsTheLastPeriodOfTheStepWithTheInputsSetBeforeIt) {
  fmi2Component c = ready();
  const fmi2ValueReference in[] = {kRef}, out[] = {kU};
  const fmi2Real one[] = {1.0}, two[] = {2.0};
  fmi2Real u = NAN;
  ASSERT_EQ(set_real(c, in, 1, one), fmi2OK);
  ASSERT_EQ(do_step(c, 0, 3 * kPeriod, fmi2True), fmi2OK);
  ASSERT_EQ(get_real(c, out, 1, &u), fmi2OK);
  // By hand: e = 1 in each of the three periods.
  EXPECT_EQ(u, 2.0 * 1.0 + ((0.05 * 1.0 + 0.05 * 1.0) + 0.05 * 1.0));
  ASSERT_EQ(set_real(c, in, 1, two), fmi2OK);
  ASSERT_EQ(do_step(c, 3 * kPeriod, kPeriod, fmi2True), fmi2OK);
  ASSERT_EQ(get_real(c, out, 1, &u), fmi2OK);
  EXPECT_EQ(u, 2.0 * 2.0 + (((0.05 * 1.0 + 0.05 * 1.0) + 0.05 * 1.0) + 0.05 * 2.0));
  free_instance(c);
}

// FMUinterface reads the unit's outputs before it sets the inputs and steps:
// what it shows at period k is what the unit computed at period k - 1, one
// period of delay on top of the unit's own timing.
TEST(UnitThroughFmuInterface, TheBlockAddsOnePeriodOfDelay) {
  orvel_test::TempWorkingDir dir;
  orvel_test::BlockUnderTest b({0, 0}, {0}, {kPeriod, kPeriod},
                               {0, 0, int(kRef), int(kMeas), int(kU)}, FMU_ARCHIVE);
  FMUinterface(FLAG_INIT, b.record());
  constexpr int kChange = 10;
  for (int k = 0; k <= kChange + 2; ++k) {
    b.input(0) = k < kChange ? 0.0 : 1.0;  // the set-point steps at period kChange
    b.input(1) = 0.0;
    orvel_test::set_run_time(k * kPeriod);
    FMUinterface(FLAG_OUTPUT, b.record());
    SCOPED_TRACE(k);
    if (k <= kChange) EXPECT_EQ(b.output(0), 0.0);
    else if (k == kChange + 1) EXPECT_EQ(b.output(0), 2.0 * 1.0 + 0.05 * 1.0);
    else EXPECT_EQ(b.output(0), 2.0 * 1.0 + (0.05 * 1.0 + 0.05 * 1.0));
  }
  FMUinterface(FLAG_END, b.record());
  EXPECT_EQ(orvel_test::stop_requests(), 0);
}

// FMUinterface unpacks and loads the unit afresh at each init; two runs in
// one process give the same signals bit for bit.
TEST(UnitThroughFmuInterface, ASecondRunInTheSameProcessRepeatsTheFirstBitForBit) {
  orvel_test::TempWorkingDir dir;
  auto run = [] {
    orvel_test::BlockUnderTest b({0, 0}, {0}, {kPeriod, kPeriod},
                                 {0, 0, int(kRef), int(kMeas), int(kU)}, FMU_ARCHIVE);
    FMUinterface(FLAG_INIT, b.record());
    std::vector<double> u;
    for (int k = 0; k < 2000; ++k) {
      b.input(0) = reference(k);
      b.input(1) = measurement(k);
      orvel_test::set_run_time(k * kPeriod);
      FMUinterface(FLAG_OUTPUT, b.record());
      u.push_back(b.output(0));
    }
    FMUinterface(FLAG_END, b.record());
    return u;
  };
  const std::vector<double> first = run(), second = run();
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t k = 0; k < first.size(); ++k) ASSERT_EQ(second[k], first[k]) << "period " << k;
  EXPECT_EQ(orvel_test::stop_requests(), 0);
}

// A unit exported with `outputs_at: step_end`: after a step its outputs hold
// the values at the step's end. For delays, by hand: y1 after the step from
// t_k is u_k, y3 is u_(k-2), and their initial values before that.
class StepEndUnit : public ::testing::Test, public UnitImporter {
 protected:
  void SetUp() override { load(DELAY_UNIT_LIBRARY, DELAY_UNIT_DESCRIPTION); }
  static constexpr fmi2ValueReference kIn = 1, kY1 = 2, kY3 = 3;
  static constexpr double kX1 = 0.5, kX3 = -1;  // the delays' initial outputs
};

double u_of(int k) { return 1.5 * k + 1; }

TEST_F(StepEndUnit, OutputsAfterAStepAreThoseAtItsEnd) {
  fmi2Component c = ready();
  const fmi2ValueReference in[] = {kIn}, out[] = {kY1, kY3};
  fmi2Real y[2] = {NAN, NAN};
  ASSERT_EQ(get_real(c, out, 2, y), fmi2OK);  // at the start time
  EXPECT_EQ(y[0], kX1);
  EXPECT_EQ(y[1], kX3);
  for (int k = 0; k < 20; ++k) {
    const fmi2Real u[] = {u_of(k)};
    ASSERT_EQ(set_real(c, in, 1, u), fmi2OK);
    ASSERT_EQ(do_step(c, k * kPeriod, kPeriod, fmi2True), fmi2OK);
    ASSERT_EQ(get_real(c, out, 2, y), fmi2OK);
    EXPECT_EQ(y[0], u_of(k)) << "period " << k;
    EXPECT_EQ(y[1], k >= 2 ? u_of(k - 2) : kX3) << "period " << k;
  }
  // A step of four periods with the input held: both delays show it at the end.
  const fmi2Real held[] = {-7.25};
  ASSERT_EQ(set_real(c, in, 1, held), fmi2OK);
  ASSERT_EQ(do_step(c, 20 * kPeriod, 4 * kPeriod, fmi2True), fmi2OK);
  ASSERT_EQ(get_real(c, out, 2, y), fmi2OK);
  EXPECT_EQ(y[0], -7.25);
  EXPECT_EQ(y[1], -7.25);
  free_instance(c);
}

// A unit with a block every 4 periods: each step of one period runs the
// block only on its ticks, its output held in between. By hand: y(k) = 0.5
// for k < 4, then the input set before period 4 floor(k / 4) - 4.
class RateUnit : public ::testing::Test, public UnitImporter {
 protected:
  void SetUp() override { load(RATE_UNIT_LIBRARY, RATE_UNIT_DESCRIPTION); }
};

TEST_F(RateUnit, ASlowBlockRunsOnItsTicksAndHoldsBetweenSteps) {
  fmi2Component c = ready();
  const fmi2ValueReference in[] = {1}, out[] = {2};
  for (int k = 0; k < 24; ++k) {
    const fmi2Real u[] = {u_of(k)};
    fmi2Real y = NAN;
    ASSERT_EQ(set_real(c, in, 1, u), fmi2OK);
    ASSERT_EQ(do_step(c, k * kPeriod, kPeriod, fmi2True), fmi2OK);
    ASSERT_EQ(get_real(c, out, 1, &y), fmi2OK);
    EXPECT_EQ(y, k < 4 ? 0.5 : u_of(k / 4 * 4 - 4)) << "period " << k;
  }
  free_instance(c);
}

// A block that refuses its parameters at init fails fmi2ExitInitializationMode
// with its reason in the log; the importer goes on, and the next instance
// starts from the description's value again.
TEST_F(StepEndUnit, ABlockRefusingItsParameterAtInitFailsInitialisationOnly) {
  constexpr fmi2ValueReference kX0 = 4;
  fmi2Component c = make();
  ASSERT_NE(c, nullptr);
  const fmi2Real nan[] = {NAN};
  ASSERT_EQ(set_real(c, &kX0, 1, nan), fmi2OK);
  ASSERT_EQ(setup(c, fmi2False, 0, 0, fmi2False, 0), fmi2OK);
  ASSERT_EQ(enter_init(c), fmi2OK);
  EXPECT_EQ(exit_init(c), fmi2Error);
  EXPECT_EQ(statuses.back(), fmi2Error);
  EXPECT_EQ(log.back().rfind("fmi2ExitInitializationMode: a block ended the run (status 1): ", 0),
            0u)
      << log.back();
  EXPECT_NE(log.back().find("x0: is NaN"), std::string::npos) << log.back();
  fmi2Boolean ended = fmi2False;
  EXPECT_EQ(get_boolean_status(c, fmi2Terminated, &ended), fmi2OK);
  EXPECT_EQ(ended, fmi2True);
  EXPECT_EQ(do_step(c, 0, kPeriod, fmi2True), fmi2Error);  // nothing runs after it
  free_instance(c);

  c = ready();
  fmi2Real x0 = NAN, y3 = NAN;
  const fmi2ValueReference out[] = {kY3};
  ASSERT_EQ(get_real(c, &kX0, 1, &x0), fmi2OK);
  EXPECT_EQ(x0, kX3);
  ASSERT_EQ(do_step(c, 0, kPeriod, fmi2True), fmi2OK);
  ASSERT_EQ(get_real(c, out, 1, &y3), fmi2OK);
  EXPECT_EQ(y3, kX3);
  free_instance(c);
}

// Through FMUinterface such a unit of a unit delay is a unit delay: the
// block's read before its step shows the output at the period's start.
TEST(StepEndUnitThroughFmuInterface, TheBlockDelaysAsTheUnitsBlocksDoThemselves) {
  orvel_test::TempWorkingDir dir;
  orvel_test::BlockUnderTest b({0}, {0, 0}, {kPeriod, kPeriod}, {0, 0, 1, 2, 3},
                               DELAY_UNIT_ARCHIVE);
  FMUinterface(FLAG_INIT, b.record());
  for (int k = 0; k < 20; ++k) {
    b.input(0) = u_of(k);
    orvel_test::set_run_time(k * kPeriod);
    FMUinterface(FLAG_OUTPUT, b.record());
    EXPECT_EQ(b.output(0), k >= 1 ? u_of(k - 1) : 0.5) << "period " << k;
    EXPECT_EQ(b.output(1), k >= 3 ? u_of(k - 3) : -1.0) << "period " << k;
  }
  FMUinterface(FLAG_END, b.record());
  EXPECT_EQ(orvel_test::stop_requests(), 0);
}

// A unit's toFile that cannot create its recording fails the call that ran
// its init, with the reason in the log; the importer goes on, and can make
// a new instance.
class RecordingUnit : public ::testing::Test, public UnitImporter {
 protected:
  void SetUp() override { load(RECORDING_UNIT_LIBRARY, RECORDING_UNIT_DESCRIPTION); }
  orvel_test::TempWorkingDir dir;  // holds no missing_directory
};

TEST_F(RecordingUnit, ARecordingThatCannotBeCreatedFailsInitialisationAndTheImporterLivesOn) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    fmi2Component c = make();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(setup(c, fmi2False, 0, 0, fmi2False, 0), fmi2OK);
    ASSERT_EQ(enter_init(c), fmi2OK);
    EXPECT_EQ(exit_init(c), fmi2Error);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(statuses.back(), fmi2Error);
    EXPECT_EQ(log.back().rfind("fmi2ExitInitializationMode: a block ended the run", 0), 0u)
        << log.back();
    EXPECT_NE(log.back().find("missing_directory/record.csv"), std::string::npos) << log.back();
    EXPECT_EQ(do_step(c, 0, kPeriod, fmi2True), fmi2Error);  // no step after a failure
    free_instance(c);
  }
  // Where the directory exists, the same unit records: the end pass closed
  // the file with every period in it.
  std::filesystem::create_directory("missing_directory");
  fmi2Component c = ready();
  const fmi2ValueReference x[] = {1};
  const fmi2Real half[] = {0.5};
  ASSERT_EQ(set_real(c, x, 1, half), fmi2OK);
  ASSERT_EQ(do_step(c, 0, 2 * kPeriod, fmi2True), fmi2OK);
  ASSERT_EQ(terminate(c), fmi2OK);
  free_instance(c);
  std::ifstream in("missing_directory/record.csv");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "time,u1\n0,0.5\n0.001,0.5\n");
}

// No unit built here may end its importer: none of their libraries refers to
// a function that ends the process.
TEST(UnitLibraries, ReferToNoFunctionThatEndsTheProcess) {
  for (const char* library : {FMU_LIBRARY, RECORDING_UNIT_LIBRARY, DELAY_UNIT_LIBRARY}) {
    SCOPED_TRACE(library);
    const auto r = orvel_test::run_program({ORVEL_NM, "-D", "--undefined-only", library});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    ASSERT_NE(r.out.find("strcmp"), std::string::npos) << r.out;  // the adapter's guid check
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
      const std::string name = line.substr(line.find_last_of(' ') + 1);
      const std::string bare = name.substr(0, name.find('@'));
      for (const char* ending :
           {"exit", "_exit", "_Exit", "quick_exit", "abort", "system", "_ZSt9terminatev"})
        EXPECT_NE(bare, ending) << line;
    }
  }
}

}  // namespace
