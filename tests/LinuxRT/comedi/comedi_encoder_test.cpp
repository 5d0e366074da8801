// comedi_encoder and ni_gpct_start_encoder on a simulated NI counter.
#include <string>
#include <vector>

#include "comedi_test_support.hpp"
#include "protocol_checks.hpp"

namespace {

using comedi_test::CapturedOutput;
using comedi_test::ComediTest;
using orvel_test::BlockUnderTest;
namespace board = comedi_test::board;

// Shared by the simulator and the blocks, so a board installed here is the one the encoder opens.
const std::string kPath = "/dev/comedi0";
const std::string kOpened = "COMEDI /dev/comedi0 (sim_ni_6221) opened.\n\n";
// The diagnostics of an encoder that opens the board, with the counter found at subdevice 3. The
// text includes the channel number, so it fits channel 0 only.
const std::string kOpeningReport =
    "COMEDI_SUBD_COUNTER=6\na=0 b=1 Subdev: 3\nchannel 0\nComedi locked\n";
// Kept apart from the opening report because each encoder that starts prints it, including one
// that finds the board open.
const std::string kStarted = "n_channels: 3\nComedi started...\nInizialization ok\n";

// No inputs and one output, the count; the channel is the integer parameter.
BlockUnderTest encoder_block(int channel) {
  return BlockUnderTest({}, {0.0}, {}, {channel}, kPath);
}

// Installs the full board for each test. The base SetUp runs first, so the installation comes on
// top of whatever the base prepares. Tests that need an altered board use ComediTest directly.
class Encoder : public ComediTest {
 protected:
  void SetUp() override {
    ComediTest::SetUp();
    comedi_sim::install(kPath, comedi_test::full_board());
  }
};

// The calls in the order they must be made. The preset 8388608 is 0x800000, or 2^23, and goes to
// channels 0, 1 and 2 in turn. Arming comes last, so that counting begins with the preset and mode
// already in place.
const std::vector<std::string> kStartSequence = {
    "comedi_reset(h1, 3)",
    "comedi_data_write(h1, 3, 0, 0, 0, 8388608)",
    "comedi_data_write(h1, 3, 1, 0, 0, 8388608)",
    "comedi_data_write(h1, 3, 2, 0, 0, 8388608)",
    "comedi_set_gate_source(h1, 3, 0, 0, 32768)",
    "comedi_set_gate_source(h1, 3, 0, 1, 32768)",
    "comedi_set_clock_source(h1, 3, 0, 40, 0)",
    "comedi_set_counter_mode(h1, 3, 0, 33751296)",  // 0x2030100
    "comedi_arm(h1, 3, 0)",
};

// One failing call, the result the start function should return, and the full log expected up to
// that point.
struct StartCase {
  const char* name;
  const char* failing_call;
  int result;
  std::vector<std::string> calls;
  std::string err;
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }
class StartEncoder : public Encoder, public ::testing::WithParamInterface<StartCase> {};

// Copies the sequence up to and including the first call that begins with the given name. rfind
// with position 0 is a prefix test, needed because the entries also carry arguments. For
// comedi_set_counter_mode it returns the first eight entries, leaving out the arm; a name that
// matches nothing gives the whole sequence.
std::vector<std::string> start_sequence_up_to(const std::string& last) {
  std::vector<std::string> calls;
  for (const auto& c : kStartSequence) {
    calls.push_back(c);
    if (c.rfind(last, 0) == 0) break;
  }
  return calls;
}

// The clock call has index 6, so inserting at 7 puts the perror call right after it and before the
// mode call. The number must move if steps are added or removed ahead of it.
std::vector<std::string> start_sequence_with_perror() {
  auto calls = kStartSequence;
  calls.insert(calls.begin() + 7, "comedi_perror(\"comedi_set_clock_source\")");
  return calls;
}

// Calls the start function directly, without the block, so a failure comes back as a return value
// and no child process is needed.
TEST_P(StartEncoder, RunsTheSequenceInOrderAndStopsOnlyOnModeOrArm) {
  const auto& c = GetParam();
  // The test owns this handle and closes it itself. The open is then dropped from the log, so the
  // comparison starts with the reset.
  comedi_t* dev = comedi_open(kPath.c_str());
  comedi_sim::forget_calls();
  if (c.failing_call != nullptr) comedi_sim::fail(c.failing_call);
  CapturedOutput cap;
  // The preset is passed in hexadecimal; the log shows the same number as 8388608.
  EXPECT_EQ(ni_gpct_start_encoder(dev, board::COUNTER, 0x800000, 0, 1, 2), c.result);
  EXPECT_EQ(cap.err(), c.err);
  EXPECT_EQ(cap.out(), "");
  EXPECT_EQ(comedi_sim::calls(), c.calls);
  comedi_close(dev);
}

// Failures of reset, preset and gate leave result and sequence unchanged, and a clock failure adds
// just the perror call and its text. A mode failure cuts the sequence before the arm. A failed arm
// still shows the full list, since the failing call is logged too and is the last one; there the
// -1 alone tells the difference.
INSTANTIATE_TEST_SUITE_P(
    Failures, StartEncoder,
    ::testing::Values(
        StartCase{"None", nullptr, 0, kStartSequence, ""},
        StartCase{"ResetIgnored", "comedi_reset", 0, kStartSequence, ""},
        StartCase{"PresetIgnored", "comedi_data_write", 0, kStartSequence, ""},
        StartCase{"GateIgnored", "comedi_set_gate_source", 0, kStartSequence, ""},
        StartCase{"ClockReportedAndPassedOver", "comedi_set_clock_source", 0,
                  start_sequence_with_perror(),
                  "comedi_set_clock_source: simulated failure of comedi_set_clock_source\n"},
        StartCase{"ModeEndsTheStart", "comedi_set_counter_mode", -1,
                  start_sequence_up_to("comedi_set_counter_mode"), ""},
        StartCase{"ArmEndsTheStart", "comedi_arm", -1, kStartSequence, ""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Encoder, StartsArmedAtTheMiddleAndCountsBothWays) {
  auto b = encoder_block(0);
  // A value the counter will not produce here, so the first move of 0 steps proves that the output
  // is really written.
  b.output(0) = 99;
  CapturedOutput cap;
  comedi_encoder(FLAG_INIT, b.record());
  EXPECT_EQ(cap.out(), kOpened + kOpeningReport + kStarted);
  const auto& counter = comedi_sim::subdevice(kPath, board::COUNTER);
  EXPECT_TRUE(counter.armed);
  EXPECT_EQ(counter.counter_mode, 0x2030100u);
  EXPECT_EQ(counter.lock_owner, 1);
  EXPECT_EQ(ComediDev_CNTInUse[0], 1);

  // The steps are relative and add up, while each output is the position reached: 0, 1000, -1000,
  // 0. The last move takes the raw count from 8388608 to -1, which reads as 4294967295 in 32
  // unsigned bits; minus the preset 8388608 this gives 4286578687.
  const struct {
    long long steps;
    double output;
  } moves[] = {{0, 0.0},
               {1000, 1000.0},
               {-2000, -1000.0},
               {1000, 0.0},
               // below the preset's zero the count is read as unsigned
               {-8388609, 4286578687.0}};
  for (const auto& m : moves) {
    comedi_sim::move_counter(kPath, board::COUNTER, m.steps);
    comedi_encoder(FLAG_OUTPUT, b.record());
    EXPECT_EQ(b.output(0), m.output) << "after moving " << m.steps;
  }
  orvel_test::expect_flags_ignored(comedi_encoder, b, {0, 5, -1, FLAG_UPDATE});

  // Drops the start and the reads, so the exact comparison below covers the end step alone.
  comedi_sim::forget_calls();
  CapturedOutput end_cap;
  comedi_encoder(FLAG_END, b.record());
  EXPECT_EQ(end_cap.out(), "\nCOMEDI /dev/comedi0 closed.\n\n");
  // Released, but not disarmed.
  EXPECT_EQ(comedi_sim::calls(),
            (std::vector<std::string>{"comedi_unlock(h1, 3)", "comedi_close(h1)"}));
  EXPECT_EQ(ComediDev_CNTInUse[0], 0);
}

// Checks the arguments of a read, subdevice 3 and channel 0, and then how the block recovers from
// a failed one.
TEST_F(Encoder, ReadsItsOwnChannelAndKeepsItsOutputWhenAReadFails) {
  auto b = encoder_block(0);
  CapturedOutput quiet;
  comedi_encoder(FLAG_INIT, b.record());
  comedi_sim::move_counter(kPath, board::COUNTER, 25);
  comedi_sim::forget_calls();
  comedi_encoder(FLAG_OUTPUT, b.record());
  EXPECT_EQ(comedi_sim::calls(), std::vector<std::string>{"comedi_data_read(h1, 3, 0, 0, 0)"});
  EXPECT_EQ(b.output(0), 25.0);
  // The counter moves to 50 before the failing read, so an output of 25 must be the old value. The
  // next read gives 50: the position lives in the counter, so a missed read loses no steps.
  comedi_sim::move_counter(kPath, board::COUNTER, 25);
  comedi_sim::fail("comedi_data_read");
  comedi_encoder(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), 25.0);
  comedi_encoder(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), 50.0);
  comedi_encoder(FLAG_END, b.record());
}

// The first encoder opens and locks, and the second just starts its own channel. The lock is
// therefore expected once, and the user count decides who releases it: ending the first leaves 1
// and no unlock, ending the second reaches 0 and unlocks.
TEST_F(Encoder, SecondEncoderOnAnOpenBoardPrintsOnlyItsStart) {
  auto first = encoder_block(0);
  auto second = encoder_block(1);
  CapturedOutput cap;
  comedi_encoder(FLAG_INIT, first.record());
  comedi_encoder(FLAG_INIT, second.record());
  EXPECT_EQ(cap.out(), kOpened + kOpeningReport + kStarted + kStarted);
  EXPECT_EQ(comedi_sim::calls_of("comedi_lock"), std::vector<std::string>{"comedi_lock(h1, 3)"});
  EXPECT_EQ(ComediDev_CNTInUse[0], 2);
  CapturedOutput quiet;
  comedi_encoder(FLAG_END, first.record());
  EXPECT_EQ(comedi_sim::calls_of("comedi_unlock"), std::vector<std::string>{});
  comedi_encoder(FLAG_END, second.record());
  EXPECT_EQ(comedi_sim::calls_of("comedi_unlock"),
            std::vector<std::string>{"comedi_unlock(h1, 3)"});
}

// The digital tests define a different struct of this name; the unnamed namespace keeps the two
// apart when the files are linked together. This one carries the exit status, since it is not the
// same in every row.
struct FailureCase {
  const char* name;
  bool board_has_counter;
  const char* failing_call;
  int channel;
  std::string out;
  int exit_status;
  std::vector<std::string> releases;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
class EncoderStartFailure : public ComediTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(EncoderStartFailure, PrintsItsMessageCleansUpAndExits) {
  const auto& c = GetParam();
  auto brd = comedi_test::full_board();
  // Changes the type and keeps the entry, so the other subdevices retain their numbers.
  if (!c.board_has_counter) brd.subdevices[board::COUNTER].type = COMEDI_SUBD_UNUSED;
  comedi_sim::install(kPath, brd);
  if (c.failing_call != nullptr) comedi_sim::fail(c.failing_call);
  auto b = encoder_block(c.channel);
  auto r = comedi_test::run_in_child([&] { comedi_encoder(FLAG_INIT, b.record()); });
  EXPECT_EQ(r.exit_status, c.exit_status);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(comedi_test::release_calls(r.calls), c.releases);
  // Guards back() against the empty list of the open failure.
  if (!c.releases.empty()) {
    EXPECT_EQ(r.calls.back(), c.releases.back()) << "clean-up comes last";
  }
}

// As long as the lock is not held, closing is enough. Later failures must first unlock subdevice
// 3.
const std::vector<std::string> kClose = {"comedi_close(h1)"};
const std::vector<std::string> kUnlockClose = {"comedi_unlock(h1, 3)", "comedi_close(h1)"};
// The start text without its last line, which appears only after the start sequence has succeeded.
const std::string kStartedOnly = "n_channels: 3\nComedi started...\n";

// The rows follow the order of init. In NoCounter the search result -1 is printed before it is
// acted on. ChannelEqualToCount asks for channel 3 where 0 to 2 exist; it spells out the report
// because that contains the channel, and it is the row that exits with 1. Mode and arm failures
// give the same message, so the block does not reveal which of them failed.
INSTANTIATE_TEST_SUITE_P(
    Rows, EncoderStartFailure,
    ::testing::Values(
        FailureCase{"Open", true, "comedi_open", 0, "Comedi open failed\n/dev/comedi0: No such device\n", 255, {}},
        FailureCase{"NoCounter", false, nullptr, 0,
                    kOpened + "COMEDI_SUBD_COUNTER=6\na=0 b=1 Subdev: -1\nchannel 0\n"
                              "Comedi find_subdevice failed (No Incremental counter)\n",
                    255, kClose},
        FailureCase{"Lock", true, "comedi_lock", 0,
                    kOpened + "COMEDI_SUBD_COUNTER=6\na=0 b=1 Subdev: 3\nchannel 0\n"
                              "Comedi lock failed for subdevice 3\n",
                    255, kClose},
        FailureCase{"ChannelCount", true, "comedi_get_n_channels", 0,
                    kOpened + kOpeningReport + "Comedi get_n_channels failed for subdevice 3\n",
                    255, kUnlockClose},
        FailureCase{"ChannelEqualToCount", true, nullptr, 3,
                    kOpened + "COMEDI_SUBD_COUNTER=6\na=0 b=1 Subdev: 3\nchannel 3\nComedi locked\n"
                              "n_channels: 3\nComedi channel not available for subdevice 3\n",
                    1, kUnlockClose},
        FailureCase{"CounterMode", true, "comedi_set_counter_mode", 0,
                    kOpened + kOpeningReport + kStartedOnly + "Error by starting encoder\n", 255,
                    kUnlockClose},
        FailureCase{"Arm", true, "comedi_arm", 0,
                    kOpened + kOpeningReport + kStartedOnly + "Error by starting encoder\n", 255,
                    kUnlockClose}),
    [](const auto& p) { return std::string(p.param.name); });

// As with the digital blocks, the record comes before any board call, so the process can end with
// nothing to release.
TEST_F(Encoder, RecordAllocationFailureEndsTheProcess) {
  auto b = encoder_block(0);
  auto r = comedi_test::run_in_child([&] {
    comedi_test::fail_next_allocation();
    comedi_encoder(FLAG_INIT, b.record());
  });
  EXPECT_EQ(r.exit_status, 255);
  EXPECT_EQ(r.out, "Error by malloc\n");
  EXPECT_EQ(r.calls, std::vector<std::string>{});
}

}  // namespace
