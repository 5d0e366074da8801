// A model program with an FMU block and a recorder: a unit that fails in the
// middle of the run, and one that never finishes instantiating, both end the
// run in order (the recorder's end pass completes the recording).
#include <gtest/gtest.h>

#include <charconv>
#include <csignal>
#include <string>

#include "fmu_test_support.hpp"
#include "subprocess.hpp"

namespace {

using orvel_fmu_test::read_file;
using orvel_fmu_test::Scratch;

std::string shortest(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Formerly the refused step ended the process inside the period: the end
// pass never ran and the recording stayed empty (0 bytes).
TEST(FmuModelProgram, AStepErrorAfterTenPeriodsEndsTheRunWithItsRecordingComplete) {
  Scratch s;
  const std::string unit = s.stage("status", "units/status.fmu");
  orvel_test::RunOptions o;
  o.working_dir = s.dir();
  o.env = {"ORVEL_TEST_FMU=" + unit, "ORVEL_TEST_UNIT_REQUESTS=doStep=3,doStepFrom=11"};
  const auto r = orvel_test::run_program({FMU_MODEL_PATH, "-f", "1"}, o);
  EXPECT_EQ(r.term_signal, 0);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.err, "could not advance model; FMI do step returned fmi2Error at time 0.1\n");
  // Periods 0..10 are recorded: the failing period completes. The unit's
  // time output, read before each step, is the model time of the period
  // (both are sums of 0.01).
  std::string expected = "time,u1\n";
  double T = 0;
  for (int k = 0; k <= 10; ++k) {
    expected += shortest(T) + "," + shortest(T) + "\n";
    T = T + 0.01;
  }
  EXPECT_EQ(read_file(s.file("fmu_run.csv")), expected);
}

// Formerly the start-up waited for ever in the unit's instantiate, and
// Ctrl-C could not end the run.
TEST(FmuModelProgram, CtrlCEndsARunWhoseUnitNeverFinishesInstantiating) {
  Scratch s;
  const std::string unit = s.stage("status", "units/status.fmu");
  orvel_test::RunOptions o;
  o.working_dir = s.dir();
  o.env = {"ORVEL_TEST_FMU=" + unit, "ORVEL_TEST_UNIT_REQUESTS=instantiate=2"};
  o.timeout_seconds = 30;
  o.signal_after_output = SIGINT;
  o.signal_when_out_contains = "unit: instantiate hangs";
  const auto r = orvel_test::run_program({FMU_MODEL_PATH}, o);
  EXPECT_EQ(r.term_signal, 0);
  EXPECT_EQ(r.exit_status, 0);  // as for any Ctrl-C
  EXPECT_NE(r.err.find("FMUinterface " + unit +
                       ": fmi2Instantiate had not returned when the run was stopped (checked "
                       "every 10 ms); the unit is abandoned\n"),
            std::string::npos)
      << r.err;
  // The recorder after it started, ran no period and was completed.
  EXPECT_EQ(read_file(s.file("fmu_run.csv")), "time,u1\n");
}

}  // namespace
