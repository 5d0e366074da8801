// comedi_digital_input and comedi_digital_output on the simulated board:
// dedicated subdevices, the DIO fallback, levels, and start-up failures.
#include <cmath>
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

// Every simulated board is installed under this path, and the blocks receive the same path as
// their string parameter, so the two have to match. The simulator logs the first handle opened on
// it as h1, which is why h1 recurs in the expected calls.
const std::string kPath = "/dev/comedi0";
// Expected from the block that opens the board. A block that finds it already open prints no such
// line.
const std::string kOpened = "COMEDI /dev/comedi0 (sim_board) opened.\n\n";
const std::string kClosed = "\nCOMEDI /dev/comedi0 closed.\n\n";
// Expected from the input block alone: the output block falls back to DIO without a message, as
// the OutputOnDioSilently row shows.
const char* const kTryingDio =
    "Comedi find_subdevice failed (No digital input) -  trying digital I/O\n";

// The argument lists are inputs, outputs, real parameters, integer parameters and the device path.
// An input block therefore has one output, read back with output(0), and its line number as the
// sole integer parameter.
BlockUnderTest input_block(int line) { return BlockUnderTest({}, {0.0}, {}, {line}, kPath); }
// The mirror image of input_block: one input, set through input(0) and starting at 0.0, with the
// threshold as a real parameter.
BlockUnderTest output_block(int line, double threshold) {
  return BlockUnderTest({0.0}, {}, {threshold}, {line}, kPath);
}

// One board layout and the subdevice a block should pick on it. The test adds subdevices in the
// order of board_types, so expected_subdev is an index into that list.
struct SubdeviceChoice {
  const char* name;
  bool output_block;
  std::vector<int> board_types;
  unsigned expected_subdev;
  bool configures;  // a DIO line is set to the block's direction
  std::string init_out;
};
// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of the struct. Failures then show the case name instead of raw bytes.
void PrintTo(const SubdeviceChoice& c, std::ostream* os) { *os << c.name; }
class DigitalSubdevice : public ComediTest,
                         public ::testing::WithParamInterface<SubdeviceChoice> {};

// Takes one block through init, one output step and end. The call log is compared after each of
// the first two phases, and the lock state and misuse list at the end.
TEST_P(DigitalSubdevice, PrefersTheDedicatedKindAndFallsBackToDio) {
  const auto& c = GetParam();
  comedi_sim::Board b;
  for (int t : c.board_types)
    b.subdevices.push_back(comedi_sim::Subdevice{t, 8, 1, {{0, 5, UNIT_volt}}});
  comedi_sim::install(kPath, b);
  auto blk = c.output_block ? output_block(5, 0.5) : input_block(5);
  // Both block functions have the same signature, so one pointer lets the rest of the test serve
  // input and output alike.
  auto run = c.output_block ? comedi_digital_output : comedi_digital_input;
  CapturedOutput cap;
  run(FLAG_INIT, blk.record());
  EXPECT_EQ(cap.out(), c.init_out);
  const std::string s = std::to_string(c.expected_subdev);
  // Comparing the whole list also proves that the lock is taken exactly once and on no other
  // subdevice.
  EXPECT_EQ(comedi_sim::calls_of("comedi_lock"),
            std::vector<std::string>{"comedi_lock(h1, " + s + ")"});
  std::vector<std::string> config;
  // A dedicated subdevice has a fixed direction, so the expected list stays empty for it. On DIO
  // the last argument is the direction, 1 for output and 0 for input.
  if (c.configures)
    config.push_back("comedi_dio_config(h1, " + s + ", 5, " + (c.output_block ? "1" : "0") + ")");
  EXPECT_EQ(comedi_sim::calls_of("comedi_dio_config"), config);
  // These counters are shared by the blocks on a board: one counts digital blocks, the other
  // counts blocks of every kind. With a single digital block both are 1.
  EXPECT_EQ(ComediDev_DIOInUse[0], 1);
  EXPECT_EQ(ComediDev_InUse[0], 1);

  // Drops the start-up calls, so the comparison below sees just what one output step does.
  comedi_sim::forget_calls();
  run(FLAG_OUTPUT, blk.record());
  // The level written is 0 because the input is still 0.0, below the threshold of 0.5.
  const std::string io = c.output_block ? "comedi_dio_write(h1, " + s + ", 5, 0)"
                                        : "comedi_dio_read(h1, " + s + ", 5)";
  EXPECT_EQ(comedi_sim::calls(), std::vector<std::string>{io});
  CapturedOutput end_cap;
  run(FLAG_END, blk.record());
  EXPECT_EQ(end_cap.out(), kClosed);
  // An owner of 0 means that the subdevice is unlocked again, so the end step has undone the lock
  // taken at init.
  EXPECT_EQ(comedi_sim::subdevice(kPath, c.expected_subdev).lock_owner, 0);
  EXPECT_EQ(comedi_sim::misuses(), std::vector<std::string>{});
}

// The wanted subdevice sits at index 1 in each row, behind another at index 0, so code that simply
// took the first one would fail. In InputOnDi the DIO at 0 could serve as input, yet the DI at 1
// has to win. In InputOnDio the DO at 0 cannot be read, so the search moves on to DIO. The names
// become part of the test names and must stay unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Boards, DigitalSubdevice,
    ::testing::Values(
        SubdeviceChoice{"InputOnDi", false, {COMEDI_SUBD_DIO, COMEDI_SUBD_DI}, 1, false, kOpened},
        SubdeviceChoice{
            "InputOnDio", false, {COMEDI_SUBD_DO, COMEDI_SUBD_DIO}, 1, true, kOpened + kTryingDio},
        SubdeviceChoice{"OutputOnDo", true, {COMEDI_SUBD_DIO, COMEDI_SUBD_DO}, 1, false, kOpened},
        SubdeviceChoice{
            "OutputOnDioSilently", true, {COMEDI_SUBD_DI, COMEDI_SUBD_DIO}, 1, true, kOpened}),
    [](const auto& p) { return std::string(p.param.name); });

// An input u, the threshold it is compared with, and the level the line should then have.
struct ThresholdCase {
  const char* name;
  double threshold, u;
  unsigned level;
};
void PrintTo(const ThresholdCase& c, std::ostream* os) { *os << c.name; }
class DigitalOutputLevel : public ComediTest,
                           public ::testing::WithParamInterface<ThresholdCase> {};

// Covers the three phases in which the output block drives the line: low at init, the compared
// level at an output step, low at end.
TEST_P(DigitalOutputLevel, IsHighFromTheThresholdUpAndLowOutsideInitAndEnd) {
  const auto& c = GetParam();
  comedi_sim::install(kPath, comedi_test::full_board());
  auto blk = output_block(2, c.threshold);
  CapturedOutput quiet;
  // A reference into the simulated board, so it shows later writes by the block without being
  // fetched again.
  auto& line = comedi_sim::channel(kPath, board::DO, 2);
  // Starting from high makes the check meaningful: a 0 after init must have been written by the
  // block and cannot be a leftover. The same trick is repeated before the end step.
  line.output_level = 1;
  comedi_digital_output(FLAG_INIT, blk.record());
  EXPECT_EQ(line.output_level, 0u) << "low right after init";
  blk.input(0) = c.u;
  comedi_digital_output(FLAG_OUTPUT, blk.record());
  EXPECT_EQ(line.output_level, c.level);
  line.output_level = 1;
  comedi_digital_output(FLAG_END, blk.record());
  EXPECT_EQ(line.output_level, 0u) << "low after end";
}

// The rows pin the comparison to u >= threshold. Equality at 0.5 gives 1 and 0.4999 gives 0. With
// a threshold of -1.0 an input of -0.5 is high, so the sign of the input does not decide. A NaN
// compares false with everything and so gives 0; a rewrite as !(u < threshold) would turn that row
// to 1.
INSTANTIATE_TEST_SUITE_P(
    Inputs, DigitalOutputLevel,
    ::testing::Values(ThresholdCase{"AtThreshold", 0.5, 0.5, 1},
                      ThresholdCase{"JustBelow", 0.5, 0.4999, 0},
                      ThresholdCase{"Above", 0.5, 3.0, 1},
                      ThresholdCase{"NegativeThreshold", -1.0, -0.5, 1},
                      ThresholdCase{"NaN", 0.5, std::numeric_limits<double>::quiet_NaN(), 0},
                      ThresholdCase{"MinusInfinity", 0.5, -INFINITY, 0}),
    [](const auto& p) { return std::string(p.param.name); });

// The input is the same in both steps and still two identical writes are expected, so the block
// may not skip a write because the level has not changed. Subdevice 5 in the log is the DO
// subdevice of the full board.
TEST_F(ComediTest, DigitalOutputWritesEveryStepAndIgnoresOtherFlags) {
  comedi_sim::install(kPath, comedi_test::full_board());
  auto blk = output_block(0, 0.5);
  CapturedOutput quiet;
  comedi_digital_output(FLAG_INIT, blk.record());
  comedi_sim::forget_calls();
  blk.input(0) = 1.0;
  comedi_digital_output(FLAG_OUTPUT, blk.record());
  comedi_digital_output(FLAG_OUTPUT, blk.record());
  EXPECT_EQ(comedi_sim::calls(), (std::vector<std::string>{"comedi_dio_write(h1, 5, 0, 1)",
                                                           "comedi_dio_write(h1, 5, 0, 1)"}));
  // Needed so that the empty list below speaks for the ignored flags alone and not for the two
  // writes before.
  comedi_sim::forget_calls();
  orvel_test::expect_flags_ignored(comedi_digital_output, blk, {0, 5, -1, FLAG_UPDATE});
  EXPECT_EQ(comedi_sim::calls(), std::vector<std::string>{});
  comedi_digital_output(FLAG_END, blk.record());
}

// Walks through a good read, a failed one and a good one again, to show that a failure leaves the
// last value standing and does not stop later reads.
TEST_F(ComediTest, DigitalInputFollowsTheLineAndKeepsItsValueWhenAReadFails) {
  comedi_sim::install(kPath, comedi_test::full_board());
  auto blk = input_block(3);
  CapturedOutput quiet;
  comedi_digital_input(FLAG_INIT, blk.record());
  auto& line = comedi_sim::channel(kPath, board::DI, 3);
  line.input_level = 1;
  comedi_digital_input(FLAG_OUTPUT, blk.record());
  EXPECT_EQ(blk.output(0), 1.0);
  // The line changes before the failing read. If the output still shows 1.0 afterwards, it was
  // kept, because a successful read would have given 0.0.
  line.input_level = 0;
  // The injected failure is used up by one call: the next step keeps 1.0, and the one after it
  // reads the line normally and gives 0.0.
  comedi_sim::fail("comedi_dio_read");
  comedi_digital_input(FLAG_OUTPUT, blk.record());
  EXPECT_EQ(blk.output(0), 1.0);
  comedi_digital_input(FLAG_OUTPUT, blk.record());
  EXPECT_EQ(blk.output(0), 0.0);
  orvel_test::expect_flags_ignored(comedi_digital_input, blk, {0, 5, -1, FLAG_UPDATE});
  comedi_digital_input(FLAG_END, blk.record());
}

// Here an analog block opens the board first, so both digital blocks take the path for a board
// already in use. The DIO subdevice has index 1, the second entry of the list.
TEST_F(ComediTest, DigitalBlocksOnAnOpenBoardFallBackToDioWithoutLocking) {
  comedi_sim::Board b = comedi_test::board_of({COMEDI_SUBD_AI, COMEDI_SUBD_DIO});
  comedi_sim::install(kPath, b);
  auto ai = BlockUnderTest({}, {0.0}, {}, {0, 0, 0}, kPath);
  auto in = input_block(1);
  auto out = output_block(2, 0.5);
  CapturedOutput cap;
  comedi_analog_input(FLAG_INIT, ai.record());
  // Removes what the analog block did at init, so the lock and configuration checks concern the
  // two digital blocks alone.
  comedi_sim::forget_calls();
  comedi_digital_input(FLAG_INIT, in.record());
  comedi_digital_output(FLAG_INIT, out.record());
  // Nothing is printed by blocks that find the board open.
  EXPECT_EQ(cap.out(),
            kOpened + "AI Channel 0 - Range : -10.00 [V] - 10.00 [V] (maxdata 0xffff)\n");
  EXPECT_EQ(comedi_sim::calls_of("comedi_lock"), std::vector<std::string>{});
  EXPECT_EQ(comedi_sim::calls_of("comedi_dio_config"),
            (std::vector<std::string>{"comedi_dio_config(h1, 1, 1, 0)",
                                      "comedi_dio_config(h1, 1, 2, 1)"}));
  // Two digital blocks, and three blocks in total with the analog one.
  EXPECT_EQ(ComediDev_DIOInUse[0], 2);
  EXPECT_EQ(ComediDev_InUse[0], 3);

  // The digital count is shared: only the last digital block unlocks.
  CapturedOutput quiet;
  // The digital count goes from 2 to 1 with the input block's end, which must not unlock, and from
  // 1 to 0 with the output block's end, which must.
  comedi_sim::forget_calls();
  comedi_digital_input(FLAG_END, in.record());
  EXPECT_EQ(comedi_sim::calls_of("comedi_unlock"), std::vector<std::string>{});
  comedi_digital_output(FLAG_END, out.record());
  EXPECT_EQ(comedi_sim::calls_of("comedi_unlock"),
            std::vector<std::string>{"comedi_unlock(h1, 1)"});
  // The analog block is the last of the three users, so after its end no handle may remain open.
  comedi_analog_input(FLAG_END, ai.record());
  EXPECT_EQ(comedi_sim::open_handles(kPath), 0);
}

// --- start-up failures, each in a child process ---

struct FailureCase {
  const char* name;
  bool output_block;
  std::vector<int> board_types;
  // Null means that no call is made to fail; the board layout or the line number then causes the
  // failure.
  const char* failing_call;
  int line;
  std::string out;
  // Empty when the open itself fails, since nothing has been acquired yet.
  std::vector<std::string> releases;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
class DigitalStartFailure : public ComediTest, public ::testing::WithParamInterface<FailureCase> {};

// An exit code of -1 arrives as 255, because the parent sees just its low eight bits. Text and
// calls are taken from the child's result r.
TEST_P(DigitalStartFailure, PrintsItsMessageCleansUpAndExitsMinusOne) {
  const auto& c = GetParam();
  comedi_sim::Board b;
  for (int t : c.board_types)
    b.subdevices.push_back(comedi_sim::Subdevice{t, 8, 1, {{0, 5, UNIT_volt}}});
  comedi_sim::install(kPath, b);
  if (c.failing_call != nullptr) comedi_sim::fail(c.failing_call);
  auto blk = c.output_block ? output_block(c.line, 0.5) : input_block(c.line);
  auto run = c.output_block ? comedi_digital_output : comedi_digital_input;
  auto r = comedi_test::run_in_child([&] { run(FLAG_INIT, blk.record()); });
  EXPECT_EQ(r.exit_status, 255);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(comedi_test::release_calls(r.calls), c.releases);
  // back() on an empty vector is undefined, hence the guard. The filtered list above does not show
  // what follows the release, so this check on the full log ensures that no call comes after it.
  if (!c.releases.empty()) {
    EXPECT_EQ(r.calls.back(), c.releases.back()) << "clean-up comes last";
  }
}

// Boards with a single subdevice, which is why the messages and calls in the rows name subdevice
// 0.
const std::vector<int> kDi = {COMEDI_SUBD_DI}, kDo = {COMEDI_SUBD_DO}, kDio = {COMEDI_SUBD_DIO};
// What has to be undone depends on how far init came: before the lock is held just the handle is
// closed, and afterwards the unlock must precede the close.
const std::vector<std::string> kClose = {"comedi_close(h1)"};
const std::vector<std::string> kUnlockClose = {"comedi_unlock(h1, 0)", "comedi_close(h1)"};

INSTANTIATE_TEST_SUITE_P(
    Rows, DigitalStartFailure,
    ::testing::Values(
        FailureCase{"InputOpen", false, kDi, "comedi_open", 0, "Comedi open failed\n/dev/comedi0: No such device\n", {}},
        FailureCase{"OutputOpen", true, kDo, "comedi_open", 0, "Comedi open failed\n/dev/comedi0: No such device\n", {}},
        FailureCase{"InputNoDigitalSubdevice", false, kDo, nullptr, 0,
                    kOpened + kTryingDio + "Comedi find_subdevice failed (No digital I/O)\n",
                    kClose},
        FailureCase{"OutputNoDigitalSubdevice", true, kDi, nullptr, 0,
                    kOpened + "Comedi find_subdevice failed (No digital Output)\n", kClose},
        FailureCase{"InputLock", false, kDi, "comedi_lock", 0,
                    kOpened + "Comedi lock failed for subdevice 0\n", kClose},
        FailureCase{"OutputLock", true, kDio, "comedi_lock", 0,
                    kOpened + "Comedi lock failed for subdevice 0\n", kClose},
        FailureCase{"InputChannelCount", false, kDi, "comedi_get_n_channels", 0,
                    kOpened + "Comedi get_n_channels failed for subdev 0\n", kUnlockClose},
        FailureCase{"OutputChannelCount", true, kDo, "comedi_get_n_channels", 0,
                    kOpened + "Comedi get_n_channels failed for subdev 0\n", kUnlockClose},
        FailureCase{"InputLineEqualToCount", false, kDi, nullptr, 8,
                    kOpened + "Comedi channel not available for subdevice 0\n", kUnlockClose},
        FailureCase{"OutputLineBeyondCount", true, kDio, nullptr, 12,
                    kOpened + "Comedi channel not available for subdevice 0\n", kUnlockClose},
        FailureCase{"InputDioConfig", false, kDio, "comedi_dio_config", 0,
                    kOpened + kTryingDio + "Comedi DIO config failed for subdevice 0\n",
                    kUnlockClose},
        FailureCase{"OutputDioConfig", true, kDio, "comedi_dio_config", 0,
                    kOpened + "Comedi DIO config failed for subdevice 0\n", kUnlockClose}),
    [](const auto& p) { return std::string(p.param.name); });

// The record must be allocated before the board is touched: the expected call list is empty, so
// there is nothing to release on this path.
TEST_F(ComediTest, RecordAllocationFailureEndsBothDigitalBlocks) {
  comedi_sim::install(kPath, comedi_test::full_board());
  for (auto run : {comedi_digital_input, comedi_digital_output}) {
    // Has both an input and an output, so the same layout serves either block function.
    auto blk = BlockUnderTest({0.0}, {0.0}, {0.5}, {0}, kPath);
    auto r = comedi_test::run_in_child([&] {
      // Set inside the child and directly before the run, so that no other allocation uses up the
      // failure.
      comedi_test::fail_next_allocation();
      run(FLAG_INIT, blk.record());
    });
    EXPECT_EQ(r.exit_status, 255);
    EXPECT_EQ(r.out, "Error by malloc\n");
    EXPECT_EQ(r.calls, std::vector<std::string>{});
  }
}

}  // namespace
