// comedi_pwm_generator on a simulated NI counter and DIO subdevice.
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "comedi_test_support.hpp"
#include "protocol_checks.hpp"

namespace {

using comedi_test::CapturedOutput;
using comedi_test::ComediTest;
using orvel_test::BlockUnderTest;
namespace board = comedi_test::board;

// The path of the one simulated board in these tests. The expected reports below have it written
// out, so both must change together.
const std::string kPath = "/dev/comedi0";

// Builds the block with one input at 0.0, no outputs and no real parameters. The prescaler sits in
// intPar[1] and pfiout in intPar[2], and both are printed at the top of the start-up report.
BlockUnderTest pwm_block(int prescaler, int pfiout) {
  return BlockUnderTest({0.0}, {}, {}, {123, prescaler, pfiout}, kPath);
}

// Expected stderr of a start that opens the board without trouble. The values prescaler=0 and
// pfiout=7 are part of the text, so a test that compares with it has to build its block with
// pwm_block(0, 7).
const std::string kOpenReport =
    "initializing pwm:\ndevname=/dev/comedi0\nprescaler=0\npfiout=7\n"
    "Comedi PWM /dev/comedi0 opened.\n"
    "PWM counter autodetection gave subdev number 3\n"
    "PWM DIO autodetection gave subdev number 2\n"
    "DIO Subdevice 2 configured, ch7\nDIO Subdevice 2 configured, ch0\n"
    "DIO Subdevice 2 configured, ch1\nDIO Subdevice 2 configured, ch4\n";
// One line for each call in kConfigCalls, in the same order. It follows kOpenReport directly,
// because configuring starts once the counter is locked.
const std::string kConfigReport =
    "reset counter OK\nset gate 1 OK\nset gate 2 OK\nset counter OK\nset clock OK\narm OK\n";

const std::vector<std::string> kOpenCalls = {
    "comedi_open(\"/dev/comedi0\")",           "comedi_find_subdevice_by_type(h1, 6, 0)",
    "comedi_find_subdevice_by_type(h1, 5, 0)", "comedi_dio_config(h1, 2, 7, 1)",
    "comedi_dio_config(h1, 2, 0, 1)",          "comedi_dio_config(h1, 2, 1, 1)",
    "comedi_dio_config(h1, 2, 4, 0)",          "comedi_lock(h1, 3)",
};
// The reset has to come first, since it stops the counter and wipes its mode, and arming comes
// last, when gates, mode and clock are set. In the instruction data the first number selects the
// operation: 2001 sets the gate whose index follows, 2003 sets the clock source and its period of
// 50 ns, and 31 arms.
const std::vector<std::string> kConfigCalls = {
    "comedi_reset(h1, 3)",
    "comedi_do_insn(h1, insn 0xc000003, n 3, subdev 3, chanspec 0, {2001, 0, 1073774592})",
    "comedi_do_insn(h1, insn 0xc000003, n 3, subdev 3, chanspec 0, {2001, 1, 1073774592})",
    "comedi_set_counter_mode(h1, 3, 0, 67113600)",  // 0x4001280
    "comedi_do_insn(h1, insn 0xc000003, n 3, subdev 3, chanspec 0, {2003, 0, 50})",
    "comedi_do_insn(h1, insn 0xc000003, n 2, subdev 3, chanspec 0, {31, 0})",
};
// One output step with up_ticks 2028 and down_ticks 20 and the heat line low.
const std::vector<std::string> kZeroStepCalls = {
    "comedi_data_write(h1, 3, 0, 0, 0, 20)",   "comedi_data_write(h1, 3, 1, 0, 0, 20)",
    "comedi_data_write(h1, 3, 2, 0, 0, 2028)", "comedi_dio_read(h1, 2, 4)",
    "comedi_dio_write(h1, 2, 0, 1)",           "comedi_dio_write(h1, 2, 1, 0)",
};

// Strings the phases of a start together into one list, so that a single comparison checks both
// the calls and the order of the phases.
std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Gives each test a full simulated board at kPath, with the block left for the test to build,
// since parameters and planned failures differ.
class Pwm : public ComediTest {
 protected:
  void SetUp() override {
    ComediTest::SetUp();
    comedi_sim::install(kPath, comedi_test::full_board());
  }
};

// Follows one block through its whole life. The init call alone must open, configure and arm, and
// then run one output step with the input at 0, so that the counter has a defined pattern from the
// start.
TEST_F(Pwm, OpensItsOwnBoardConfiguresArmsAndAppliesZero) {
  auto b = pwm_block(0, 7);
  CapturedOutput cap;
  comedi_pwm_generator(FLAG_INIT, b.record());
  EXPECT_EQ(cap.err(), kOpenReport + kConfigReport);
  EXPECT_EQ(cap.out(), "");
  EXPECT_EQ(comedi_sim::calls(), joined({kOpenCalls, kConfigCalls, kZeroStepCalls}));
  // This reference stays usable after the board is closed, because closing changes the handle and
  // the locks but leaves the board model in place. The checks after FLAG_END rely on that.
  const auto& counter = comedi_sim::subdevice(kPath, board::COUNTER);
  EXPECT_TRUE(counter.armed);
  EXPECT_EQ(counter.lock_owner, 1);
  EXPECT_EQ(comedi_sim::channel(kPath, board::DIO, 7).direction, COMEDI_OUTPUT);
  EXPECT_EQ(comedi_sim::channel(kPath, board::DIO, 4).direction, COMEDI_INPUT);
  // Not a registry block.
  EXPECT_EQ(ComediDev[0], nullptr);
  // The block keeps its own handle in its record and leaves the shared device table alone, so its
  // start must not count as a user of device 0.
  EXPECT_EQ(ComediDev_InUse[0], 0);

  // Drops the calls of the start, so that the empty list expected below speaks for the ignored
  // flags alone.
  comedi_sim::forget_calls();
  orvel_test::expect_flags_ignored(comedi_pwm_generator, b, {0, 5, -1, FLAG_UPDATE});
  EXPECT_EQ(comedi_sim::calls(), std::vector<std::string>{});

  // The end sets the enable and mirror lines to 0 before it disarms the counter, and closes last,
  // as the other calls need an open handle. No comedi_unlock is expected: the close gives back the
  // lock.
  CapturedOutput end_cap;
  comedi_pwm_generator(FLAG_END, b.record());
  EXPECT_EQ(end_cap.err(), "disarm OK\nClosing comedi dev /dev/comedi0\n");
  EXPECT_EQ(comedi_sim::calls(),
            (std::vector<std::string>{
                "comedi_dio_write(h1, 2, 0, 0)", "comedi_dio_write(h1, 2, 1, 0)",
                "comedi_do_insn(h1, insn 0xc000003, n 1, subdev 3, chanspec 0, {32})",
                "comedi_close(h1)"}));
  EXPECT_FALSE(counter.armed);
  EXPECT_EQ(counter.lock_owner, 0) << "closing releases the counter";
  EXPECT_EQ(comedi_sim::open_handles(kPath), 0);
  EXPECT_EQ(b.record()->ptrPar, nullptr);
}

// In each row the two phases add up to 2048 * (prescaler + 1) ticks, with the prescaler held to at
// most 16. Prescaler 0 gives 2028 + 20 = 2048, prescaler 3 gives 7354 + 838 = 8192, and prescaler
// 40 counts as 16, giving 34796 + 20 = 34816.
struct TickCase {
  const char* name;
  int prescaler;  // as given in intPar[1]
  double u;
  lsampl_t up_ticks, down_ticks;
};
// GoogleTest finds this overload through the namespace of the type and prints the case name in
// messages instead of the raw bytes of the struct.
void PrintTo(const TickCase& c, std::ostream* os) { *os << c.name; }
class PwmTicks : public Pwm, public ::testing::WithParamInterface<TickCase> {};

// Checks which register gets which phase: channels 0 and 1 both take the down ticks and channel 2
// takes the up ticks, in that order.
TEST_P(PwmTicks, LoadsTheTwoPhasesOfThePeriod) {
  const auto& c = GetParam();
  auto b = pwm_block(c.prescaler, 7);
  CapturedOutput quiet;
  comedi_pwm_generator(FLAG_INIT, b.record());
  // The start has already written a pair of phases for input 0. Without this the list below would
  // hold six writes instead of three.
  comedi_sim::forget_calls();
  b.input(0) = c.u;
  comedi_pwm_generator(FLAG_OUTPUT, b.record());
  const auto down = std::to_string(c.down_ticks), up = std::to_string(c.up_ticks);
  EXPECT_EQ(comedi_sim::calls_of("comedi_data_write"),
            (std::vector<std::string>{"comedi_data_write(h1, 3, 0, 0, 0, " + down + ")",
                                      "comedi_data_write(h1, 3, 1, 0, 0, " + down + ")",
                                      "comedi_data_write(h1, 3, 2, 0, 0, " + up + ")"}));
  comedi_pwm_generator(FLAG_END, b.record());
}

// The rows fit up = (period - 20) * (1 - |u|), cut to a whole number, and down = period - up. For
// u = 0.3 that is 2028 * 0.7 = 1419.6, so 1419 up and 629 down. The size of u is capped at 0.99,
// where 2028 * 0.01 leaves 20 up ticks, so 1.0 and 5.0 give the same pair. The sign has no effect
// on the phases, and NaN counts as 0.
INSTANTIATE_TEST_SUITE_P(
    Values, PwmTicks,
    ::testing::Values(
        TickCase{"Zero", 0, 0.0, 2028, 20}, TickCase{"Half", 0, 0.5, 1014, 1034},
        TickCase{"MinusHalf", 0, -0.5, 1014, 1034}, TickCase{"PointThree", 0, 0.3, 1419, 629},
        TickCase{"OneIsCapped", 0, 1.0, 20, 2028}, TickCase{"FiveIsCapped", 0, 5.0, 20, 2028},
        TickCase{"AtTheCap", 0, 0.99, 20, 2028}, TickCase{"Prescaler3", 3, 0.1, 7354, 838},
        TickCase{"Prescaler16", 16, 0.25, 26097, 8719},
        TickCase{"Prescaler40BecomesSixteen", 40, 0.0, 34796, 20},
        TickCase{"NaNIsNoModulation", 0, std::numeric_limits<double>::quiet_NaN(), 2028, 20}),
    [](const auto& p) { return std::string(p.param.name); });

// The board path follows the "$NAME" rule of every device path.
TEST_F(Pwm, APathOfTheFormDollarNameIsTakenFromTheEnvironment) {
  // The variable has to be set before the init call, which resolves the name. The expected report
  // shows the resolved path even in its devname line.
  setenv("ORVEL_TEST_PWM_BOARD", kPath.c_str(), 1);
  BlockUnderTest b({0.0}, {}, {}, {123, 0, 7}, "$ORVEL_TEST_PWM_BOARD");
  CapturedOutput cap;
  comedi_pwm_generator(FLAG_INIT, b.record());
  EXPECT_EQ(cap.err(), kOpenReport + kConfigReport);
  comedi_pwm_generator(FLAG_END, b.record());
  EXPECT_EQ(comedi_sim::open_handles(kPath), 0);
  unsetenv("ORVEL_TEST_PWM_BOARD");
}

TEST_F(Pwm, EnableLineIsSetEveryStepAndLineOneMirrorsTheHeatLine) {
  auto b = pwm_block(0, 7);
  CapturedOutput quiet;
  comedi_pwm_generator(FLAG_INIT, b.record());
  auto& heat = comedi_sim::channel(kPath, board::DIO, 4);
  auto& mirror = comedi_sim::channel(kPath, board::DIO, 1);
  auto& enable = comedi_sim::channel(kPath, board::DIO, 0);
  // The sequence 1, 0, 1 makes the mirror line both rise and fall, and leaves it high, so that the
  // zero expected after FLAG_END is a real change.
  for (unsigned level : {1u, 0u, 1u}) {
    heat.input_level = level;
    // Cleared by hand before each step. A 1 afterwards then proves that this step wrote the line,
    // not an earlier one.
    enable.output_level = 0;
    comedi_pwm_generator(FLAG_OUTPUT, b.record());
    EXPECT_EQ(mirror.output_level, level);
    EXPECT_EQ(enable.output_level, 1u);
  }
  comedi_pwm_generator(FLAG_END, b.record());
  EXPECT_EQ(mirror.output_level, 0u);
  EXPECT_EQ(enable.output_level, 0u);
}

// One call of a running step that fails, with the message expected for it.
struct StepFailure {
  const char* name;
  const char* failing_call;
  // Counts calls of that function from the moment the failure is planned, starting at 1. As it is
  // planned after the start, the third comedi_data_write is the one to channel 2.
  int nth;
  std::string err;
};
void PrintTo(const StepFailure& c, std::ostream* os) { *os << c.name; }
class PwmStepFailure : public Pwm, public ::testing::WithParamInterface<StepFailure> {};

// A failed call in a running step costs one message, and the rest of the step still runs. Stopping
// there would leave the registers and lines half updated.
TEST_P(PwmStepFailure, IsReportedAndTheStepGoesOn) {
  const auto& c = GetParam();
  auto b = pwm_block(0, 7);
  CapturedOutput quiet;
  comedi_pwm_generator(FLAG_INIT, b.record());
  quiet.stop();
  comedi_sim::forget_calls();
  comedi_sim::fail(c.failing_call, c.nth);
  CapturedOutput cap;
  comedi_pwm_generator(FLAG_OUTPUT, b.record());
  EXPECT_EQ(cap.err(), c.err);
  // The simulator logs a call before it fails it, so the full list is expected in every case.
  // After a failed heat read the mirror line is still written, with 0.
  EXPECT_EQ(comedi_sim::calls(), kZeroStepCalls);
  CapturedOutput quiet_end;
  comedi_pwm_generator(FLAG_END, b.record());
}

INSTANTIATE_TEST_SUITE_P(
    Calls, PwmStepFailure,
    ::testing::Values(StepFailure{"FirstRegister", "comedi_data_write", 1,
                                  "Error in comedi_pwm_out, data_write subd3 ch0\n"},
                      StepFailure{"LoadB", "comedi_data_write", 3,
                                  "Error in comedi_pwm_out, data_write subd3 ch2\n"},
                      StepFailure{"HeatRead", "comedi_dio_read", 1,
                                  "error in comedi dio heat read\n"},
                      StepFailure{"EnableWrite", "comedi_dio_write", 1,
                                  "Error in comedi_pwm_out, data_write subd2 ch0\n"},
                      StepFailure{"MirrorWrite", "comedi_dio_write", 2,
                                  "Error in comedi_pwm_out, data_write subd2 ch1\n"}),
    [](const auto& p) { return std::string(p.param.name); });

// One configuration call that fails during the start. Its OK line is replaced by an error line,
// while the other five stay as they are.
struct ConfigFailure {
  const char* name;
  const char* failing_call;
  int nth;
  std::string report;  // replaces kConfigReport
};
void PrintTo(const ConfigFailure& c, std::ostream* os) { *os << c.name; }
class PwmConfigFailure : public Pwm, public ::testing::WithParamInterface<ConfigFailure> {};

// The failure is planned before the init call, so nth counts from the very first call. Unlike a
// failed open, a failed configuration does not end the process, and the first output step still
// follows.
TEST_P(PwmConfigFailure, IsReportedAndTheStartGoesOn) {
  const auto& c = GetParam();
  comedi_sim::fail(c.failing_call, c.nth);
  auto b = pwm_block(0, 7);
  CapturedOutput cap;
  comedi_pwm_generator(FLAG_INIT, b.record());
  EXPECT_EQ(cap.err(), kOpenReport + c.report);
  EXPECT_EQ(comedi_sim::calls(), joined({kOpenCalls, kConfigCalls, kZeroStepCalls}));
  CapturedOutput quiet_end;
  comedi_pwm_generator(FLAG_END, b.record());
}

// Reset and counter mode have library functions of their own and do not count as comedi_do_insn.
// Its four uses in a start are therefore gate 1, gate 2, clock and arm, which is why the clock
// case plans number 3 and the arm case number 4.
INSTANTIATE_TEST_SUITE_P(
    Instructions, PwmConfigFailure,
    ::testing::Values(
        ConfigFailure{"Reset", "comedi_reset", 1,
                      "comedi_do_insn error (reset_counter) for dev /dev/comedi0\nset gate 1 OK\n"
                      "set gate 2 OK\nset counter OK\nset clock OK\narm OK\n"},
        ConfigFailure{"SecondGate", "comedi_do_insn", 2,
                      "reset counter OK\nset gate 1 OK\ncomedi_do_insn error (set gate 2) for dev "
                      "/dev/comedi0\nset counter OK\nset clock OK\narm OK\n"},
        ConfigFailure{"CounterMode", "comedi_set_counter_mode", 1,
                      "reset counter OK\nset gate 1 OK\nset gate 2 OK\ncomedi_do_insn error (set "
                      "counter) for dev /dev/comedi0\nset clock OK\narm OK\n"},
        ConfigFailure{"Clock", "comedi_do_insn", 3,
                      "reset counter OK\nset gate 1 OK\nset gate 2 OK\nset counter OK\n"
                      "comedi_do_insn error (set clock) for dev /dev/comedi0\narm OK\n"},
        ConfigFailure{
            "Arm", "comedi_do_insn", 4,
            "reset counter OK\nset gate 1 OK\nset gate 2 OK\nset counter OK\nset clock OK\n"
            "comedi_do_insn error (arm) for dev /dev/comedi0\n"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Pwm, FailedDisarmIsReportedAndTheBoardStillCloses) {
  auto b = pwm_block(0, 7);
  CapturedOutput quiet;
  comedi_pwm_generator(FLAG_INIT, b.record());
  quiet.stop();
  // Planned after the start, whose four instructions have already gone through, so it is the
  // disarm that gets hit.
  comedi_sim::fail("comedi_do_insn");
  CapturedOutput cap;
  comedi_pwm_generator(FLAG_END, b.record());
  EXPECT_EQ(cap.err(),
            "comedi_do_insn error (disarm) for device 3\nClosing comedi dev /dev/comedi0\n");
  EXPECT_EQ(comedi_sim::open_handles(kPath), 0);
}

// --- start-up failures that end the process, in a child ---

struct OpenFailure {
  const char* name;
  const char* failing_call;
  int nth;
  // What stderr holds between the four header lines, which are the same in every case, and the
  // final "Error opening" line.
  std::string err_after_header;
  // The end of the call list. Where the board had been opened, it must finish with comedi_close.
  std::vector<std::string> last_calls;
};
void PrintTo(const OpenFailure& c, std::ostream* os) { *os << c.name; }
class PwmOpenFailure : public Pwm, public ::testing::WithParamInterface<OpenFailure> {};

// The block ends the process on these failures, so it runs in a child and the parent checks what
// came back. An exit value of -1 is seen as 255, because just the low eight bits reach the parent.
TEST_P(PwmOpenFailure, ClosesTheBoardAndExitsMinusOne) {
  const auto& c = GetParam();
  comedi_sim::fail(c.failing_call, c.nth);
  auto b = pwm_block(0, 7);
  auto r = comedi_test::run_in_child([&] { comedi_pwm_generator(FLAG_INIT, b.record()); });
  EXPECT_EQ(r.exit_status, 255);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "initializing pwm:\ndevname=/dev/comedi0\nprescaler=0\npfiout=7\n" +
                       c.err_after_header + "Error opening /dev/comedi0! Exiting...\n");
  // Has to be an ASSERT: with a shorter list the iterator arithmetic below would step before the
  // beginning.
  ASSERT_GE(r.calls.size(), c.last_calls.size());
  EXPECT_EQ(std::vector<std::string>(r.calls.end() - static_cast<long>(c.last_calls.size()),
                                     r.calls.end()),
            c.last_calls);
}

// The part of the report shared by the failures that come after both subdevices are found.
const std::string kAutodetect =
    "Comedi PWM /dev/comedi0 opened.\nPWM counter autodetection gave subdev number 3\n"
    "PWM DIO autodetection gave subdev number 2\n";

// "No such device" in the first case is the text for ENODEV, the errno that the simulator leaves
// on a planned open failure. The heat line is the fourth line configured, after 7, 0 and 1, so
// those three are reported as configured first.
INSTANTIATE_TEST_SUITE_P(
    Calls, PwmOpenFailure,
    ::testing::Values(
        OpenFailure{"Open",
                    "comedi_open",
                    1,
                    "Comedi PWM /dev/comedi0, could not be opened. Exiting\n"
                    "/dev/comedi0: No such device\n",
                    {"comedi_open(\"/dev/comedi0\")"}},
        OpenFailure{"PfioutLine",
                    "comedi_dio_config",
                    1,
                    kAutodetect + " Comedi PWM DIO config failed for subdevice 2\n, ch7",
                    {"comedi_dio_config(h1, 2, 7, 1)", "comedi_close(h1)"}},
        OpenFailure{"HeatLine",
                    "comedi_dio_config",
                    4,
                    kAutodetect +
                        "DIO Subdevice 2 configured, ch7\nDIO Subdevice 2 configured, ch0\n"
                        "DIO Subdevice 2 configured, ch1\n"
                        " Comedi PWM DIO config failed for subdevice 2\n, ch4",
                    {"comedi_dio_config(h1, 2, 4, 0)", "comedi_close(h1)"}},
        OpenFailure{"CounterLock",
                    "comedi_lock",
                    1,
                    kAutodetect +
                        "DIO Subdevice 2 configured, ch7\nDIO Subdevice 2 configured, ch0\n"
                        "DIO Subdevice 2 configured, ch1\nDIO Subdevice 2 configured, ch4\n"
                        "Comedi lock failed for subdev 3\n",
                    {"comedi_lock(h1, 3)", "comedi_close(h1)"}}),
    [](const auto& p) { return std::string(p.param.name); });

// The allocation failure is planned in the child, directly before the init call, so that it meets
// the block's record. The record comes before everything else: neither the header nor a single
// library call is expected.
TEST_F(Pwm, RecordAllocationFailureEndsTheProcess) {
  auto b = pwm_block(0, 7);
  auto r = comedi_test::run_in_child([&] {
    comedi_test::fail_next_allocation();
    comedi_pwm_generator(FLAG_INIT, b.record());
  });
  EXPECT_EQ(r.exit_status, 255);
  EXPECT_EQ(r.err, "Mem alloc error in comedi_pwm_init\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.calls, std::vector<std::string>{});
}

}  // namespace
