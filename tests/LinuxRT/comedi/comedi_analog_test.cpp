// comedi_analog_input and comedi_analog_output on the simulated board:
// start-up and its failures, raw codes to volts and back.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "comedi_test_support.hpp"
#include "fake_services.hpp"
#include "protocol_checks.hpp"

namespace {

using comedi_test::CapturedOutput;
using comedi_test::ComediTest;
using orvel_test::BlockUnderTest;
namespace board = comedi_test::board;

// Exercises the comedi analog input and output blocks on a simulated board and checks the library
// calls they make, the text they print, the in-use counts and the conversion between raw codes and
// volts. A test installs a board under this path, runs a block's init, output and end phases in
// that order, and looks at the simulator's channels and call log. Start-ups meant to fail run in a
// child process, which hands back its exit status, output and calls.
const std::string kPath = "/dev/comedi0";
const std::string kOpened = "COMEDI /dev/comedi0 (sim_ni_6221) opened.\n\n";
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The integer parameters are channel, range index and analog reference, in that order, and the
// device path is the string parameter. The measured voltage arrives in output 0.
BlockUnderTest input_block(int channel, int range, int aref, const std::string& path = kPath) {
  return BlockUnderTest({}, {0.0}, {}, {channel, range, aref}, path);
}
// Same parameter order as for the input block, but the voltage to write is taken from input 0.
BlockUnderTest output_block(int channel, int range, int aref, const std::string& path = kPath) {
  return BlockUnderTest({0.0}, {}, {}, {channel, range, aref}, path);
}

// Installs the full board before the test body runs. The tests rely on its layout: analog input is
// subdevice 0 with 16 channels, analog output is subdevice 1 with 2.
class AnalogInput : public ComediTest {
 protected:
  void SetUp() override {
    ComediTest::SetUp();
    comedi_sim::install(kPath, comedi_test::full_board());
  }
};
using AnalogOutput = AnalogInput;

TEST_F(AnalogInput, StartsOnItsChannelAndReadsItEveryStep) {
  auto b = input_block(3, 1, AREF_DIFF);
  CapturedOutput cap;
  comedi_analog_input(FLAG_INIT, b.record());
  EXPECT_EQ(cap.out(), kOpened + "AI Channel 3 - Range : -5.00 [V] - 5.00 [V] (maxdata 0xffff)\n");
  // The log is compared whole, so order counts too. The lock is taken before the channel count is
  // read, which is why failures from that point on must also unlock.
  EXPECT_EQ(comedi_sim::calls(), (std::vector<std::string>{
                                     "comedi_open(\"/dev/comedi0\")",
                                     "comedi_get_board_name(h1)",
                                     "comedi_find_subdevice_by_type(h1, 1, 0)",
                                     "comedi_lock(h1, 0)",
                                     "comedi_get_n_channels(h1, 0)",
                                     "comedi_get_range(h1, 0, 3, 1)",
                                     "comedi_get_maxdata(h1, 0, 3)",
                                 }));
  // The count belongs to the first board slot and tells how many input blocks use it. End brings
  // it back to 0, and the board is closed.
  EXPECT_EQ(ComediDev_AIInUse[0], 1);
  EXPECT_EQ(comedi_sim::subdevice(kPath, board::AI).lock_owner, 1);

  // Clears the start-up calls so the next comparison sees just those of one output step.
  comedi_sim::forget_calls();
  comedi_sim::channel(kPath, board::AI, 3).value = 65535;
  comedi_analog_input(FLAG_OUTPUT, b.record());
  // The top code gives 65535 / 65535 * 10 - 5 = 5 V on the range from -5 to 5 V.
  EXPECT_EQ(b.output(0), 5.0);
  // maxdata is fetched again before every read; range and reference go through as given.
  EXPECT_EQ(comedi_sim::calls(), (std::vector<std::string>{"comedi_get_maxdata(h1, 0, 3)",
                                                           "comedi_data_read(h1, 0, 3, 1, 2)"}));

  orvel_test::expect_flags_ignored(comedi_analog_input, b, {0, 5, -1, FLAG_UPDATE});
  CapturedOutput end_cap;
  comedi_analog_input(FLAG_END, b.record());
  EXPECT_EQ(end_cap.out(), "\nCOMEDI /dev/comedi0 closed.\n\n");
  EXPECT_EQ(ComediDev_AIInUse[0], 0);
}

struct RawCase {
  const char* name;
  int range;
  lsampl_t raw;
  double volts;
};
void PrintTo(const RawCase& c, std::ostream* os) { *os << c.name; }
class RawToVolts : public AnalogInput, public ::testing::WithParamInterface<RawCase> {};

// The expected formula is raw / maxdata * (max - min) + min. Results are compared exactly, so even
// a rearrangement that is equal on paper can fail in the last digits.
TEST_P(RawToVolts, DividesByMaxdataThenScalesThenShifts) {
  const auto& c = GetParam();
  auto b = input_block(0, c.range, AREF_GROUND);
  CapturedOutput quiet;
  comedi_analog_input(FLAG_INIT, b.record());
  comedi_sim::channel(kPath, board::AI, 0).value = c.raw;
  comedi_analog_input(FLAG_OUTPUT, b.record());
  comedi_analog_input(FLAG_END, b.record());
  // Capturing ends before the check so that a failure message from GoogleTest reaches the real
  // standard output.
  quiet.stop();
  EXPECT_EQ(b.output(0), c.volts);
}

// The middle code 32768 is not 0 V: 32768 / 65535 * 20 - 10 is about 0.00015, because an even
// number of codes leaves none exactly at the centre.
INSTANTIATE_TEST_SUITE_P(Codes, RawToVolts,
                         ::testing::Values(RawCase{"ZeroIsBottom", 0, 0, -10.0},
                                           RawCase{"MaxdataIsTop", 0, 65535, 10.0},
                                           RawCase{"MidCode", 0, 32768, 0.00015259021896696368},
                                           // (max-min)*data/maxdata would give -9.74212252994583
                                           RawCase{"OperationOrder", 0, 845, -9.742122529945831},
                                           RawCase{"NarrowRangeBottom", 1, 0, -5.0},
                                           RawCase{"NarrowRangeTop", 1, 65535, 5.0}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(AnalogInput, FailedReadKeepsTheLastOutput) {
  auto b = input_block(0, 0, AREF_GROUND);
  CapturedOutput quiet;
  comedi_analog_input(FLAG_INIT, b.record());
  comedi_sim::channel(kPath, board::AI, 0).value = 65535;
  comedi_analog_input(FLAG_OUTPUT, b.record());
  // The channel now holds a code worth -10 V, so an output still at 10 V proves that the failed
  // read was not used.
  comedi_sim::channel(kPath, board::AI, 0).value = 0;
  comedi_sim::fail("comedi_data_read");
  comedi_analog_input(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), 10.0);
  // The injected failure covers one call. This step reads normally again and picks up the -10 V,
  // so one bad read does not stop the block.
  comedi_analog_input(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), -10.0);
  comedi_analog_input(FLAG_END, b.record());
}

TEST_F(AnalogOutput, StartsAndEndsAtZeroVolts) {
  auto b = output_block(1, 0, AREF_COMMON);
  CapturedOutput cap;
  comedi_analog_output(FLAG_INIT, b.record());
  EXPECT_EQ(cap.out(), kOpened + "AO Channel 1 - Range : -10.00 [V] - 10.00 [V]\n");
  // The output block fetches maxdata before the range, the reverse of the input block, and
  // finishes by writing 0 V. On -10 to 10 V that is 10 / 20 * 65535 = 32767.5, rounded up to code
  // 32768.
  EXPECT_EQ(comedi_sim::calls(), (std::vector<std::string>{
                                     "comedi_open(\"/dev/comedi0\")",
                                     "comedi_get_board_name(h1)",
                                     "comedi_find_subdevice_by_type(h1, 2, 0)",
                                     "comedi_lock(h1, 1)",
                                     "comedi_get_n_channels(h1, 1)",
                                     "comedi_get_maxdata(h1, 1, 1)",
                                     "comedi_get_range(h1, 1, 1, 0)",
                                     "comedi_data_write(h1, 1, 1, 0, 1, 32768)",
                                 }));
  EXPECT_EQ(ComediDev_AOInUse[0], 1);

  b.input(0) = 10.0;
  comedi_analog_output(FLAG_OUTPUT, b.record());
  EXPECT_EQ(comedi_sim::channel(kPath, board::AO, 1).value, 65535u);
  orvel_test::expect_flags_ignored(comedi_analog_output, b, {0, 5, -1, FLAG_UPDATE});
  // The code for 10 V is still in place, so the ignored flags neither wrote a new value nor reset
  // the channel to zero.
  EXPECT_EQ(comedi_sim::channel(kPath, board::AO, 1).value, 65535u);

  CapturedOutput end_cap;
  comedi_analog_output(FLAG_END, b.record());
  EXPECT_EQ(comedi_sim::channel(kPath, board::AO, 1).value, 32768u);
  EXPECT_EQ(end_cap.out(), "\nCOMEDI /dev/comedi0 closed.\n\n");
  // The zero is written while the board is still open.
  const auto& calls = comedi_sim::calls();
  // Taking the last three calls assumes the log holds at least that many, which start-up alone
  // guarantees. The write has to come first because it needs both the lock and the open handle.
  EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()),
            (std::vector<std::string>{"comedi_data_write(h1, 1, 1, 0, 1, 32768)",
                                      "comedi_unlock(h1, 1)", "comedi_close(h1)"}));
}

struct ZeroCase {
  const char* name;
  int range;
  lsampl_t code;
};
void PrintTo(const ZeroCase& c, std::ostream* os) { *os << c.name; }
class ZeroVoltCode : public AnalogOutput, public ::testing::WithParamInterface<ZeroCase> {};

// Checks the code written at init and again at end, since both phases put the channel at 0 V.
TEST_P(ZeroVoltCode, IsTheCodeOfZeroVoltsClampedIntoTheRange) {
  const auto& c = GetParam();
  auto b = output_block(0, c.range, AREF_GROUND);
  CapturedOutput quiet;
  comedi_analog_output(FLAG_INIT, b.record());
  EXPECT_EQ(comedi_sim::channel(kPath, board::AO, 0).value, c.code);
  // Overwrites the code left by init with an unrelated one, so the check after end passes only if
  // end writes the channel itself.
  comedi_sim::channel(kPath, board::AO, 0).value = 12345;
  comedi_analog_output(FLAG_END, b.record());
  EXPECT_EQ(comedi_sim::channel(kPath, board::AO, 0).value, c.code);
}

// When 0 V lies below the range, the nearest voltage is the bottom of the range, hence code 0. The
// range that starts at 0 V gives the same code without clamping.
INSTANTIATE_TEST_SUITE_P(Ranges, ZeroVoltCode,
                         ::testing::Values(ZeroCase{"Bipolar", 0, 32768},
                                           ZeroCase{"UnipolarFromZero", 1, 0},
                                           ZeroCase{"RangeAboveZero", 2, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

struct VoltsCase {
  const char* name;
  lsampl_t maxdata;
  double min, max, u;
  lsampl_t code;
};
void PrintTo(const VoltsCase& c, std::ostream* os) { *os << c.name; }
class VoltsToRaw : public ComediTest, public ::testing::WithParamInterface<VoltsCase> {};

// The value under test is set after init, because init writes the code for 0 V, and it is checked
// before end overwrites it.
TEST_P(VoltsToRaw, ClampsAndRoundsHalvesUp) {
  const auto& c = GetParam();
  comedi_sim::Board ao;
  // This board has a single subdevice, so analog output sits at index 0 here and the checks use 0
  // instead of board::AO.
  ao.subdevices = {
      comedi_sim::Subdevice{COMEDI_SUBD_AO, 1, c.maxdata, {{c.min, c.max, UNIT_volt}}}};
  comedi_sim::install(kPath, ao);
  auto b = output_block(0, 0, AREF_GROUND);
  CapturedOutput quiet;
  comedi_analog_output(FLAG_INIT, b.record());
  b.input(0) = c.u;
  comedi_analog_output(FLAG_OUTPUT, b.record());
  EXPECT_EQ(comedi_sim::channel(kPath, 0, 0).value, c.code);
  comedi_analog_output(FLAG_END, b.record());
}

// The code is (u - min) / (max - min) * maxdata, rounded to the nearest: -5 V gives 16383.75 and
// so 16384, 5 V gives 49151.25 and so 49151. With maxdata 10 on 0 to 10 V one code is one volt,
// which makes the halves easy to see: 2.5 becomes 3 and 2.4999 becomes 2. Infinities clamp to the
// ends, and NaN gives code 0.
INSTANTIATE_TEST_SUITE_P(
    Voltages, VoltsToRaw,
    ::testing::Values(VoltsCase{"BelowRange", 65535, -10, 10, -12, 0},
                      VoltsCase{"AboveRange", 65535, -10, 10, 12, 65535},
                      VoltsCase{"Top", 65535, -10, 10, 10, 65535},
                      VoltsCase{"Bottom", 65535, -10, 10, -10, 0},
                      VoltsCase{"Zero", 65535, -10, 10, 0, 32768},
                      VoltsCase{"QuarterRoundsDown", 65535, -10, 10, -5, 16384},
                      VoltsCase{"ThreeQuartersRoundsDown", 65535, -10, 10, 5, 49151},
                      VoltsCase{"NaN", 65535, -10, 10, kNaN, 0},
                      VoltsCase{"MinusInfinity", 65535, -10, 10, -INFINITY, 0},
                      VoltsCase{"PlusInfinity", 65535, -10, 10, INFINITY, 65535},
                      VoltsCase{"HalfRoundsUp", 10, 0, 10, 2.5, 3},
                      VoltsCase{"JustBelowHalf", 10, 0, 10, 2.4999, 2},
                      VoltsCase{"NearTopRoundsToTop", 10, 0, 10, 9.6, 10},
                      VoltsCase{"JustBelowBottom", 10, 0, 10, -0.4, 0}),
    [](const auto& p) { return std::string(p.param.name); });

// --- start-up failures, each in a child process ---

enum class Block { Input, Output };

struct FailureCase {
  const char* name;
  Block block;
  const char* failing_call;  // made to fail by the simulator, or null
  int channel, range;
  bool board_has_subdevice;
  std::string out_after_open;  // what follows the "opened" line; the whole text if !opens
  // In the table, a channel outside the board's count ends with 1 and the other failures with 255.
  // A parent sees the low eight bits of a status, so -1 also reads as 255.
  int exit_status;
  // The clean-up calls expected, in order. Empty means the board was not opened, so there is
  // nothing to give back.
  std::vector<std::string> releases;
  bool opens = true;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
class AnalogStartFailure : public ComediTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AnalogStartFailure, PrintsOneMessageCleansUpAndExits) {
  const auto& c = GetParam();
  comedi_sim::Board b = comedi_test::full_board();
  if (!c.board_has_subdevice)
    b.subdevices[c.block == Block::Input ? board::AI : board::AO].type = COMEDI_SUBD_UNUSED;
  comedi_sim::install(kPath, b);
  if (c.failing_call != nullptr) comedi_sim::fail(c.failing_call);
  auto blk = c.block == Block::Input ? input_block(c.channel, c.range, 0)
                                     : output_block(c.channel, c.range, 0);
  auto run = c.block == Block::Input ? comedi_analog_input : comedi_analog_output;
  // Init runs in the child, so the board state and in-use counts of the test process stay as they
  // were. The calls made there come back in r.calls.
  auto r = comedi_test::run_in_child([&] { run(FLAG_INIT, blk.record()); });
  EXPECT_EQ(r.exit_status, c.exit_status);
  EXPECT_EQ(r.out, (c.opens ? kOpened : "") + c.out_after_open);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(comedi_test::release_calls(r.calls), c.releases);
  // Stops the test when clean-up was expected but nothing was logged, since back() on an empty
  // vector below would be undefined.
  ASSERT_FALSE(r.calls.empty() && !c.releases.empty());
  if (!c.releases.empty()) {
    EXPECT_EQ(r.calls.back(), c.releases.back()) << "clean-up comes last";
  }
}

// Applies to failures up to and including the lock itself: no lock is held yet, so there is
// nothing to unlock.
const std::vector<std::string> kClose = {"comedi_close(h1)"};
// Once the lock is held, the subdevice is released first, while the handle is still valid, and the
// board is closed after it.
std::vector<std::string> unlock_close(int subdev) {
  return {"comedi_unlock(h1, " + std::to_string(subdev) + ")", "comedi_close(h1)"};
}

// Channels count from 0, so 16 on a board with 16 inputs is the first invalid one, and -1 turns
// into a huge unsigned number that fails the same comparison. Input range 2 has equal limits,
// range 3 has them swapped and range 9 does not exist; the three share one message and one
// clean-up.
INSTANTIATE_TEST_SUITE_P(
    Rows, AnalogStartFailure,
    ::testing::Values(
        FailureCase{"InputOpen",
                    Block::Input,
                    "comedi_open",
                    0,
                    0,
                    true,
                    "Comedi open failed\n/dev/comedi0: No such device\n",
                    255,
                    {},
                    false},
        FailureCase{"OutputOpen",
                    Block::Output,
                    "comedi_open",
                    0,
                    0,
                    true,
                    "Comedi open failed\n/dev/comedi0: No such device\n",
                    255,
                    {},
                    false},
        FailureCase{"InputNoSubdevice", Block::Input, nullptr, 0, 0, false,
                    "Comedi find_subdevice failed (No analog input)\n", 255, kClose},
        FailureCase{"OutputNoSubdevice", Block::Output, nullptr, 0, 0, false,
                    "Comedi find_subdevice failed (No analog output)\n", 255, kClose},
        FailureCase{"InputLock", Block::Input, "comedi_lock", 0, 0, true,
                    "Comedi lock failed for subdevice 0\n", 255, kClose},
        FailureCase{"OutputLock", Block::Output, "comedi_lock", 0, 0, true,
                    "Comedi lock failed for subdevice 1\n", 255, kClose},
        FailureCase{"InputChannelCount", Block::Input, "comedi_get_n_channels", 0, 0, true,
                    "Comedi get_n_channels failed for subdevice 0\n", 255, unlock_close(0)},
        FailureCase{"OutputChannelCount", Block::Output, "comedi_get_n_channels", 0, 0, true,
                    "Comedi get_n_channels failed for subdevice 1\n", 255, unlock_close(1)},
        FailureCase{"InputChannelEqualToCount", Block::Input, nullptr, 16, 0, true,
                    "Comedi channel not available for subdevice 0\n", 1, unlock_close(0)},
        FailureCase{"OutputChannelEqualToCount", Block::Output, nullptr, 2, 0, true,
                    "Comedi channel not available for subdevice 1\n", 1, unlock_close(1)},
        FailureCase{"InputNegativeChannelIsHuge", Block::Input, nullptr, -1, 0, true,
                    "Comedi channel not available for subdevice 0\n", 1, unlock_close(0)},
        FailureCase{"InputRangeMinEqualsMax", Block::Input, nullptr, 0, 2, true,
                    "Comedi get range failed for subdevice 0\n", 255, unlock_close(0)},
        FailureCase{"InputRangeInverted", Block::Input, nullptr, 0, 3, true,
                    "Comedi get range failed for subdevice 0\n", 255, unlock_close(0)},
        FailureCase{"InputNoSuchRange", Block::Input, nullptr, 0, 9, true,
                    "Comedi get range failed for subdevice 0\n", 255, unlock_close(0)},
        FailureCase{"OutputRangeRefused", Block::Output, "comedi_get_range", 0, 0, true,
                    "Comedi get range failed for subdevice 1\n", 255, unlock_close(1)}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ComediTest, RecordAllocationFailureEndsBothAnalogBlocks) {
  comedi_sim::install(kPath, comedi_test::full_board());
  for (auto run : {comedi_analog_input, comedi_analog_output}) {
    // One input and one output let the same record serve both blocks.
    auto blk = BlockUnderTest({0.0}, {0.0}, {}, {0, 0, 0}, kPath);
    auto r = comedi_test::run_in_child([&] {
      // Armed in the child directly before init, so the block's own allocation is the one that
      // fails. The empty call log shows that memory is requested before the board is opened.
      comedi_test::fail_next_allocation();
      run(FLAG_INIT, blk.record());
    });
    EXPECT_EQ(r.exit_status, 255);
    EXPECT_EQ(r.out, "Error by malloc\n");
    EXPECT_EQ(r.calls, std::vector<std::string>{});
  }
}

// The failing block leaves the shared board to the block initialised before
// it, whose end pass (run next, as the model program does) unlocks its own
// subdevice and closes the board once.
TEST_F(AnalogOutput, SecondBlockOnAnOpenBoardLeavesTheSharedHandleToTheBlockBefore) {
  auto first = input_block(0, 0, 0);
  CapturedOutput quiet;
  // The first block starts in the test process, so the child begins with the board already open as
  // h1.
  comedi_analog_input(FLAG_INIT, first.record());
  quiet.stop();
  auto second = output_block(7, 0, 0);  // the board has two output channels
  auto r = comedi_test::run_in_child([&] {
    comedi_analog_output(FLAG_INIT, second.record());
    // The failing init returns here after asking once for a stop, and then the first block's end
    // pass can run. Without that pass the board would stay open.
    if (orvel_test::stop_requests() == 1) comedi_analog_input(FLAG_END, first.record());
  });
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.out, "Comedi channel not available for subdevice 1\n\nCOMEDI /dev/comedi0 closed.\n\n");
  // No comedi_open appears because the second block reuses the handle, and the single comedi_close
  // comes from the first block's end.
  EXPECT_EQ(r.calls, (std::vector<std::string>{"comedi_find_subdevice_by_type(h1, 2, 0)",
                                               "comedi_get_n_channels(h1, 1)",
                                               "comedi_unlock(h1, 0)", "comedi_close(h1)"}));
  CapturedOutput quiet_end;
  // The child closed its own copy of the board state. In this process the first block is still
  // running and needs its end pass too.
  comedi_analog_input(FLAG_END, first.record());
}

}  // namespace
