// The Arduino blocks end to end against the board emulator over a
// pseudo-terminal. Most tests share one link, as the blocks of one model
// do; the start-up cases that need a process of their own (another rate, a
// failed open, a pin out of range, a second set-up block) run in a child.
#include <fcntl.h>
#include <gtest/gtest.h>

#include "fake_services.hpp"
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "blocks.h"
#include "ar2ino_emulator.hpp"
#include "ar2ino_link.hpp"
#include "block_under_test.hpp"
#include "protocol_checks.hpp"
#include "thread_count.hpp"
#include "stopped_line.hpp"
#include "wait_for.hpp"

namespace {

using orvel_test::threads_of_this_process;

using ar2ino_emulator::Emulator;
using ar2ino_emulator::Request;
using orvel_test::BlockUnderTest;
using orvel_test::Dispatcher;
using Bytes = std::vector<std::uint8_t>;
using Requests = std::vector<Request>;

// Opens the line a second time to read its settings. They belong to the terminal and not to one
// descriptor, so this sees what the set-up block applied through its own descriptor. O_NOCTTY
// keeps the pseudo-terminal from becoming the process's controlling terminal.
termios settings_of(const std::string& path) {
  termios t{};
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
  tcgetattr(fd, &t);
  close(fd);
  return t;
}

void apply_settings(const std::string& path, const termios& t) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
  // TCSANOW applies the settings at once, without waiting for pending output. They stay in force
  // after this descriptor is closed, so the block under test finds them when it opens the line.
  tcsetattr(fd, TCSANOW, &t);
  close(fd);
}

// A terminal's usual settings, which mangle binary frames both ways.
void make_line_cooked(const std::string& path) {
  termios t = settings_of(path);
  // ICRNL and INLCR swap CR and NL, ISTRIP clears the top bit of each byte, and IXON takes 0x11
  // and 0x13 out of the input as flow control.
  t.c_iflag |= ICRNL | INLCR | ISTRIP | IXON | IXOFF;
  // ONLCR makes two bytes of every NL sent, so a request for pin 10 would arrive as five bytes
  // instead of four.
  t.c_oflag |= OPOST | ONLCR;
  t.c_cflag |= CSTOPB;
  // A read would now block until a byte comes. This differs from the 0 and 6 that the start-up
  // test expects, so a set-up that left these two alone would be noticed.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  apply_settings(path, t);
}

using orvel_test::becomes_true;

// Polls the pin table that the reader thread fills. An entry that already holds the value
// satisfies it at once, so it proves that a frame arrived only if the entry held something else
// before.
bool pin_becomes(int pin, std::int32_t value) {
  return becomes_true([&] { return pins[pin].load() == value; });
}

// The lists are the inputs, the outputs with their starting values, the real parameters and the
// integer parameters. The set-up block has just the rate and the device path.
BlockUnderTest setup_block(const std::string& path, int rate) {
  return BlockUnderTest({}, {}, {}, {rate}, path);
}

// One emulated board and one configured link for the whole test program,
// the line cooked beforehand so that the set-up must make it binary.
struct SharedLink {
  // Must stay declared ahead of `setup`: members are built in declaration order, and `setup` needs
  // the path of a board that already exists.
  Emulator board;
  BlockUnderTest setup{{}, {}, {}, {115200}, board.path()};
  SharedLink() {
    make_line_cooked(board.path());
    ar2inoSetup(FLAG_INIT, setup.record());
  }
};
// Built at the first call, not at program start. The start-up tests do not call it, so their child
// processes have no second link or reader thread to upset their thread counts.
SharedLink& shared_link() {
  static SharedLink link;
  return link;
}
Emulator& board() { return shared_link().board; }

// The requests the board gets from now on.
class RequestsFromNow {
 public:
  // Everything the board has counted so far is left out. A request written earlier but not yet
  // arrived would still be taken as new, so construct this only when earlier requests have landed.
  // The call to board() also sets up the shared link if no test has done so.
  RequestsFromNow() : mark_(board().request_count()) {}
  // The next n requests, waiting for them.
  Requests next(std::size_t n) {
    // An EXPECT and not an ASSERT, because the function has to return a value. A shortage is
    // reported and the test goes on with what came.
    EXPECT_TRUE(board().wait_for_requests(mark_ + n)) << "fewer than " << n << " requests came";
    const auto all = board().requests();
    // Both ends are cut to the list's size, so that a shortage gives a shorter or empty result and
    // not an iterator past the end. With a mark of 5 and n of 2, the entries 5 and 6 are returned
    // and the mark becomes 7. Requests beyond those are not reported here; they stay for the next
    // call.
    Requests r(all.begin() + static_cast<long>(std::min(mark_, all.size())),
               all.begin() + static_cast<long>(std::min(mark_ + n, all.size())));
    mark_ += n;
    return r;
  }
  // Requests are carried out in the order they were written: after a probe
  // request, any request sent before it has arrived too.
  Requests next_up_to_probe() {
    // A digital input step is the probe because it sends one recognisable request, {4, 120, 0, 0},
    // and does not drive an output.
    BlockUnderTest probe({}, {0}, {}, {kProbePin});
    ar2inoDI(FLAG_OUTPUT, probe.record());
    // The size test matters as much as the comparison: the last entry may be the probe of an
    // earlier call, which lies before the mark and must not end the wait.
    EXPECT_TRUE(becomes_true([&] {
      const auto all = board().requests();
      return all.size() > mark_ && all.back() == Request{4, kProbePin, 0, 0};
    }));
    const auto all = board().requests();
    // The probe itself is left out of the result but counted in the new mark. An empty result
    // therefore proves that nothing was sent, which next() cannot show.
    Requests r(all.begin() + static_cast<long>(mark_), all.end() - 1);
    mark_ = all.size();
    return r;
  }

 private:
  // Has to be within 0 to 126 and used by no test for anything else, or a request under test could
  // be mistaken for the probe.
  static constexpr int kProbePin = 120;
  std::size_t mark_;
};

// ---- pin modes at init --------------------------------------------------------

struct ModeCase {
  const char* name;
  Dispatcher block;
  int pin;
  // The integer parameters after the pin. Only the encoder has them: the divisor of its count,
  // then whether init sets the pin mode.
  std::vector<int> int_par_rest;
  int mode;  // -1: no mode sent
};
// GoogleTest finds this by argument-dependent lookup and prints the case by name in failure
// messages, instead of dumping its bytes.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }
class PinModeAtInit : public ::testing::TestWithParam<ModeCase> {};

TEST_P(PinModeAtInit, IsSentThenTheBoardGetsItsPause) {
  const auto& c = GetParam();
  std::vector<int> int_par{c.pin};
  int_par.insert(int_par.end(), c.int_par_rest.begin(), c.int_par_rest.end());
  // One record serves all the blocks: it has an input, an output and two real parameters, whether
  // or not the block at hand uses them.
  BlockUnderTest b({0}, {0}, {0, 1}, int_par);
  // Made before the clock is read, so that building the shared link, if this test runs first, does
  // not count towards the measured pause.
  RequestsFromNow from_now;
  const auto start = std::chrono::steady_clock::now();
  c.block(FLAG_INIT, b.record());
  const auto took = std::chrono::steady_clock::now() - start;
  // Waiting for one request cannot show that none came, so this case needs the probe. It also
  // makes no demand on the time taken.
  if (c.mode < 0) {
    EXPECT_EQ(from_now.next_up_to_probe(), Requests{});
    return;
  }
  // Only a lower bound is checked, as a loaded machine may take longer. Without the pause the
  // board could be sent further requests before it is ready.
  EXPECT_GE(took, std::chrono::milliseconds(50));
  const auto mode = static_cast<std::uint8_t>(c.mode);
  // A request is four bytes: command, pin, then the value with its low byte first. Command 0 sets
  // the mode, so pin 35 with mode 2 goes out as {0, 35, 2, 0}.
  EXPECT_EQ(from_now.next(1), (Requests{{0, static_cast<std::uint8_t>(c.pin), mode, 0}}));
  EXPECT_EQ(board().mode(c.pin), c.mode);
}
// Each case has a pin of its own, so a mode left by another case cannot satisfy the check on the
// board's state.
INSTANTIATE_TEST_SUITE_P(Blocks, PinModeAtInit,
                         ::testing::Values(ModeCase{"pwm_output", ar2inoPWM, 30, {}, 1},
                                           ModeCase{"analog_output", ar2inoAO, 31, {}, 1},
                                           ModeCase{"digital_output", ar2inoDO, 32, {}, 1},
                                           ModeCase{"analog_input", ar2inoAI, 33, {}, 0},
                                           ModeCase{"digital_input", ar2inoDI, 34, {}, 0},
                                           ModeCase{"encoder_set_up", ar2inoENC, 35, {1, 1}, 2},
                                           ModeCase{
                                               "encoder_not_set_up", ar2inoENC, 36, {1, 0}, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- outputs: send on change ----------------------------------------------------

TEST(Ar2inoPWM, SendsOnChangeClampsAndTurnsOffAtEnd) {
  // Pin 10 is a newline byte: it passes only if output processing is off.
  BlockUnderTest pwm({0}, {}, {0, 1}, {10});
  ar2inoPWM(FLAG_INIT, pwm.record());
  RequestsFromNow from_now;
  pwm.input(0) = -1;  // value 0, as pins[10] already holds: nothing sent
  ar2inoPWM(FLAG_OUTPUT, pwm.record());
  EXPECT_EQ(from_now.next_up_to_probe(), Requests{});

  // With the full scale at 4095, 0.5 gives 2047.5, cut to 2047 or 0x07FF. The second 0.5 sends
  // nothing, 2.0 is clamped to 4095 or 0x0FFF, 3.0 clamps to the same value and is not sent, and
  // -1.0 gives 0. Five steps make three requests.
  for (double u : {0.5, 0.5, 2.0, 3.0, -1.0}) {
    pwm.input(0) = u;
    ar2inoPWM(FLAG_OUTPUT, pwm.record());
  }
  EXPECT_EQ(from_now.next_up_to_probe(),
            (Requests{{2, 10, 0xFF, 0x07}, {2, 10, 0xFF, 0x0F}, {2, 10, 0x00, 0x00}}));
  EXPECT_EQ(board().pwm(10), 0);
  pwm.input(0) = 0.25;
  ar2inoPWM(FLAG_OUTPUT, pwm.record());
  EXPECT_EQ(from_now.next(1), (Requests{{2, 10, 0xFF, 0x03}}));  // 1023.75
  // The table holds the integer that was sent, not the input. Send on change compares these, so
  // two inputs that round down to the same integer make one request.
  EXPECT_EQ(pins[10].load(), 1023);
  ar2inoPWM(FLAG_END, pwm.record());
  ar2inoPWM(FLAG_END, pwm.record());  // unconditionally, even when already off
  EXPECT_EQ(from_now.next(2), (Requests{{2, 10, 0, 0}, {2, 10, 0, 0}}));
  EXPECT_EQ(board().pwm(10), 0);
}

TEST(Ar2inoAO, SendsTheScaledValueOnChange) {
  BlockUnderTest ao({0}, {}, {-10, 10}, {11});
  ar2inoAO(FLAG_INIT, ao.record());
  RequestsFromNow from_now;
  // The range -10 to 10 is mapped to 0 to 4095, so the input 0.0 is mid-scale, 2047, and differs
  // from the stored 0: the first step already sends. The repeats send nothing, 10.0 gives 4095 and
  // -10.0 gives 0.
  for (double u : {0.0, 0.0, 10.0, 10.0, -10.0}) {
    ao.input(0) = u;
    ar2inoAO(FLAG_OUTPUT, ao.record());
  }
  EXPECT_EQ(from_now.next_up_to_probe(),
            (Requests{{6, 11, 0xFF, 0x07}, {6, 11, 0xFF, 0x0F}, {6, 11, 0x00, 0x00}}));
  // (5 + 10) / 20 is 0.75, and 0.75 * 4095 is 3071.25, cut to 3071 or 0x0BFF.
  ao.input(0) = 5;
  ar2inoAO(FLAG_OUTPUT, ao.record());
  EXPECT_EQ(from_now.next(1), (Requests{{6, 11, 0xFF, 0x0B}}));  // 3071.25
  EXPECT_EQ(board().analog_output(11), 3071);
  // The end pass sends the raw value 0, which in this block's range stands for -10 and not for an
  // input of 0.
  ar2inoAO(FLAG_END, ao.record());
  EXPECT_EQ(from_now.next(1), (Requests{{6, 11, 0, 0}}));
}

TEST(Ar2inoDO, IsHighStrictlyAboveTheThresholdAndSentOnChange) {
  BlockUnderTest dout({0}, {}, {0.5}, {12});
  ar2inoDO(FLAG_INIT, dout.record());
  RequestsFromNow from_now;
  // The levels are 0, 1, 1, 0, 0, 1. The entry starts at 0, so the first step is silent and only
  // the three changes are sent. An input equal to the threshold counts as low, both at the start
  // and on the way down.
  for (double u : {0.5, 0.51, 0.6, 0.5, 0.49, 1e9}) {
    dout.input(0) = u;
    ar2inoDO(FLAG_OUTPUT, dout.record());
  }
  EXPECT_EQ(from_now.next_up_to_probe(), (Requests{{5, 12, 1, 0}, {5, 12, 0, 0}, {5, 12, 1, 0}}));
  EXPECT_EQ(board().digital_output(12), 1);
  ar2inoDO(FLAG_END, dout.record());
  EXPECT_EQ(from_now.next(1), (Requests{{5, 12, 0, 0}}));
  EXPECT_EQ(board().digital_output(12), 0);
}

// ---- inputs: request, then read what is stored --------------------------------

struct InputCase {
  const char* name;
  Dispatcher block;
  std::uint8_t command;
  int pin;
  std::vector<double> real_par;
  std::vector<int> int_par_rest;
  // The raw value as the board holds it, before the block scales it. It must not be 0, or the wait
  // for the answer would end before one came.
  std::int32_t board_value;
  double before_answer;  // what a stored 0 gives
  double expected;
};
void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }
class InputBlock : public ::testing::TestWithParam<InputCase> {};

TEST_P(InputBlock, PutsOutTheStoredValueAndSeesTheAnswerAtALaterStep) {
  const auto& c = GetParam();
  std::vector<int> int_par{c.pin};
  int_par.insert(int_par.end(), c.int_par_rest.begin(), c.int_par_rest.end());
  // The output starts at -7, which no case expects, so a step that leaves it untouched fails the
  // first check.
  BlockUnderTest b({}, {-7}, c.real_par, int_par);
  c.block(FLAG_INIT, b.record());
  // All three kinds of input are set, so the test need not know which one the block asks for. The
  // command in the request selects it.
  board().set_analog_input(c.pin, c.board_value);
  board().set_digital_input(c.pin, c.board_value != 0);
  board().set_encoder_count(c.pin, c.board_value);

  RequestsFromNow from_now;
  // With the answers held back, the first step can only see the 0 stored at the start. Otherwise a
  // quick answer might be in the table before the output is read, and the check would depend on
  // timing.
  board().hold_answers(true);
  c.block(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), c.before_answer) << "no answer yet: the value stored so far";
  EXPECT_EQ(from_now.next(1), (Requests{{c.command, static_cast<std::uint8_t>(c.pin), 0, 0}}));
  board().hold_answers(false);
  ASSERT_TRUE(pin_becomes(c.pin, c.board_value));
  c.block(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), c.expected);
  ASSERT_TRUE(pin_becomes(c.pin, c.board_value)) << "the second answer lands too";
  c.block(FLAG_END, b.record());
  // The one request left is from the second output step. Had the end pass sent anything, the list
  // would hold two.
  EXPECT_EQ(from_now.next_up_to_probe(),
            (Requests{{c.command, static_cast<std::uint8_t>(c.pin), 0, 0}}))
      << "end sends nothing";
}
// Traced by hand: 1023 in the range -1 to 1 gives 2 * 1 - 1 = 1, and a stored 0 gives -1. The
// counts are divided: -10 / 4 = -2.5 and 123456 / 1000 = 123.456. The outputs are compared
// exactly, so 512 is given as an expression and not as a rounded decimal.
INSTANTIATE_TEST_SUITE_P(
    Blocks, InputBlock,
    ::testing::Values(
        InputCase{
            "analog", ar2inoAI, 1, 40, {0, 5}, {}, 512, 0.0, (5.0 - 0.0) * (512 / 1023.0) + 0.0},
        InputCase{"analog_offset_range", ar2inoAI, 1, 41, {-1, 1}, {}, 1023, -1.0, 1.0},
        InputCase{"digital", ar2inoDI, 4, 42, {}, {}, 1, 0.0, 1.0},
        InputCase{"encoder_scaled", ar2inoENC, 3, 43, {}, {4, 1}, -10, 0.0, -2.5},
        InputCase{"encoder_without_set_up", ar2inoENC, 3, 44, {}, {1000, 0}, 123456, 0.0, 123.456}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- what the reader takes from the line ----------------------------------------

TEST(Reader, StoresAFrameAndTheInputBlocksScaleIt) {
  // The board holds the same 16 that the raw frame carries, so the answers released at the end
  // leave pins[5] as it is.
  board().set_encoder_count(5, 16);
  board().set_analog_input(5, 16);
  BlockUnderTest enc({}, {0}, {}, {5, 4, 0});
  BlockUnderTest ai({}, {0}, {0, 5}, {5});
  board().hold_answers(true);  // only the frame below may reach pins[5] before the steps
  // An answer is six bytes: a command byte, the pin, then a 32-bit value with its low byte first.
  // This one stores 16 for pin 5.
  board().send_raw({0x00, 0x05, 0x10, 0x00, 0x00, 0x00});
  ASSERT_TRUE(pin_becomes(5, 16));
  // Neither block had an init pass, so pin 5 belongs to no block and both can read the one entry:
  // 16 / 4 is 4.0 for the encoder, and about 0.078 for the analog input.
  ar2inoENC(FLAG_OUTPUT, enc.record());
  ar2inoAI(FLAG_OUTPUT, ai.record());
  EXPECT_EQ(enc.output(0), 4.0);
  EXPECT_EQ(ai.output(0), (5.0 - 0.0) * (16 / 1023.0) + 0.0);
  board().hold_answers(false);
  // Waits until the two input requests have reached the board, so that the next test does not
  // count them as its own.
  RequestsFromNow().next_up_to_probe();
}

TEST(Reader, TakesEveryByteOfTheValueAsItIs) {
  // CR, NL, XON, XOFF and a byte with its top bit set, on a line that was
  // cooked before the set-up ran.
  board().send_raw({0x03, 0x16, 0x0D, 0x0A, 0x11, 0x93});
  // The low byte comes first, so 0D 0A 11 93 is 0x93110A0D, a negative number once stored as
  // signed. On a cooked line the CR and NL would change, 0x11 would vanish and 0x93 would become
  // 0x13.
  EXPECT_TRUE(pin_becomes(0x16, static_cast<std::int32_t>(0x93110A0Du)));
}

TEST(Reader, DropsFramesForPinsItHasNoEntryFor) {
  RequestsFromNow().next_up_to_probe();  // every earlier answer has landed
  std::vector<std::int32_t> before;
  for (auto& p : pins) before.push_back(p.load());
  // 127 is the first pin without an entry, and 128 and 255 are negative if the byte is taken as
  // signed, so both ends of the range check are tried.
  for (std::uint8_t pin : {127, 128, 200, 255})
    board().send_raw({0x00, pin, 0x01, 0x00, 0x00, 0x00});
  // A good frame behind the bad ones marks the end. Frames are handled in order, so once the 7 is
  // stored the four before it have been dealt with and the table can be compared.
  board().send_raw({0x00, 0x17, 0x07, 0x00, 0x00, 0x00});
  ASSERT_TRUE(pin_becomes(0x17, 7));
  for (int pin = 0; pin < orvel::ar2ino::kPinCount; ++pin)
    if (pin != 0x17) {
      EXPECT_EQ(pins[pin].load(), before[static_cast<std::size_t>(pin)]) << "pin " << pin;
    }
}

// ---- protocol ----------------------------------------------------------------

struct BlockCase {
  const char* name;
  Dispatcher block;
};
void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }
std::string block_name(const ::testing::TestParamInfo<BlockCase>& info) { return info.param.name; }
const auto kAllBlocks =
    ::testing::Values(BlockCase{"ar2inoSetup", ar2inoSetup}, BlockCase{"ar2inoPWM", ar2inoPWM},
                      BlockCase{"ar2inoAO", ar2inoAO}, BlockCase{"ar2inoDO", ar2inoDO},
                      BlockCase{"ar2inoAI", ar2inoAI}, BlockCase{"ar2inoDI", ar2inoDI},
                      BlockCase{"ar2inoENC", ar2inoENC});

class AnyBlock : public ::testing::TestWithParam<BlockCase> {};
TEST_P(AnyBlock, IgnoresOtherFlagsAndSendsNothingForThem) {
  RequestsFromNow from_now;
  // Values that would show if a flag were acted on: an input of 0.7 makes each output block send
  // something other than the stored 0, and the set-up block would fail to open the path.
  BlockUnderTest b({0.7}, {0.3}, {0, 1}, {50, 1, 1}, "/nonexistent");
  orvel_test::expect_flags_ignored(GetParam().block, b, {0, 5, -1, FLAG_UPDATE});
  EXPECT_EQ(from_now.next_up_to_probe(), Requests{});
}
INSTANTIATE_TEST_SUITE_P(Blocks, AnyBlock, kAllBlocks, block_name);

TEST(Ar2inoSetup, OutputStepSendsNothing) {
  RequestsFromNow from_now;
  // A reference, because the step must run on the very record that configured the link.
  auto& setup = shared_link().setup;
  const auto before = setup.state();
  ar2inoSetup(FLAG_OUTPUT, setup.record());
  EXPECT_TRUE(setup.state() == before);
  EXPECT_EQ(from_now.next_up_to_probe(), Requests{});
}

// ---- start-up, each in a process of its own ---------------------------------------

// Runs `check` in a fresh process, which passes by exiting with status 0;
// a failed check is told on standard error.
template <typename Check>
void in_child(Check check) {
  // The check returns an empty string for success or the reason for failure. Its locals, such as
  // the emulators, are destroyed before the process exits.
  const std::string why = check();
  if (!why.empty()) std::fprintf(stderr, "check failed: %s\n", why.c_str());
  std::fflush(stderr);
  // _exit runs no static destructors or exit handlers, which could hang on a thread still running
  // after a failed check. Status 3 keeps a failed check apart from the status 1 with which the
  // blocks end the process.
  _exit(why.empty() ? 0 : 3);
}

class Startup : public ::testing::Test {
 protected:
  // The threadsafe style starts the test program afresh for the child. A plain fork would copy
  // only the calling thread, along with the parent's open link and its filled pin table.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(Startup, ConfiguresTheLineAtTheRequestedRateAndStartsOneReader) {
  EXPECT_EXIT(in_child([]() -> std::string {
                Emulator emu;
                make_line_cooked(emu.path());
                // Counted once the emulator exists, so that its own thread is in the base number
                // and the set-up can add just the reader.
                const int threads = threads_of_this_process();
                auto setup = setup_block(emu.path(), 57600);
                ar2inoSetup(FLAG_INIT, setup.record());
                if (threads_of_this_process() != threads + 1) return "no reader thread";
                const termios t = settings_of(emu.path());
                if (cfgetispeed(&t) != B57600 || cfgetospeed(&t) != B57600) return "speed";
                if ((t.c_iflag & (IXON | IXOFF | ICRNL | INLCR | ISTRIP)) != 0)
                  return "input flags";
                if (t.c_oflag != 0 || t.c_lflag != 0) return "output or local flags";
                if ((t.c_cflag & (CLOCAL | CREAD)) != (CLOCAL | CREAD)) return "CLOCAL/CREAD";
                if ((t.c_cflag & (CSTOPB | CRTSCTS)) != 0) return "CSTOPB/CRTSCTS";
                // VTIME counts tenths of a second: with VMIN at 0, a read gives up after 0.6 s
                // without data. The reader is thus not stuck in a read when the line is silent and
                // the run ends.
                if (t.c_cc[VMIN] != 0 || t.c_cc[VTIME] != 6) return "VMIN/VTIME";
                ar2inoSetup(FLAG_END, setup.record());
                // Checked without polling: the reader has to be gone by the time the end pass
                // returns.
                if (threads_of_this_process() != threads) return "the reader outlived end";
                return "";
              }),
              ::testing::ExitedWithCode(0), "^$");
}

TEST_F(Startup, UnsupportedRateLeavesTheLineAsItWasWithoutAReader) {
  EXPECT_EXIT(
      in_child([]() -> std::string {
        Emulator emu;
        make_line_cooked(emu.path());
        // Taken after the line is cooked, so a set-up that had changed some settings before it
        // refused the rate would show in the comparison.
        const termios before = settings_of(emu.path());
        const int threads = threads_of_this_process();
        auto setup = setup_block(emu.path(), 14400);
        ar2inoSetup(FLAG_INIT, setup.record());
        if (threads_of_this_process() != threads) return "a reader was started";
        const termios after = settings_of(emu.path());
        if (std::memcmp(&before, &after, sizeof before) != 0) return "settings changed";
        if (fcntl(fdSerial.load(), F_GETFD) < 0) return "the line is not left open";
        // The input blocks keep putting out 0.
        emu.set_analog_input(3, 700);
        BlockUnderTest ai({}, {9}, {0, 1}, {3});
        ar2inoAI(FLAG_OUTPUT, ai.record());
        if (!emu.wait_for_requests(1)) return "the request did not go out";
        // The request has reached the board by now, but with no reader nothing takes the answer. A
        // stored 700 would give about 0.68; the output must stay 0.0.
        ar2inoAI(FLAG_OUTPUT, ai.record());
        if (ai.output(0) != 0.0) return "an answer was read";
        return "";
      }),
      ::testing::ExitedWithCode(0),
      "^ar2inoSetup: unsupported baud rate 14400, line /dev/pts/[0-9]+ left unconfigured\n$");
}

TEST_F(Startup, ASecondSetUpMovesTheOneReaderToItsLine) {
  EXPECT_EXIT(in_child([]() -> std::string {
                Emulator first, second;
                auto setup1 = setup_block(first.path(), 115200);
                auto setup2 = setup_block(second.path(), 115200);
                ar2inoSetup(FLAG_INIT, setup1.record());
                // Counted with the first reader already running, so the second set-up must leave
                // the number unchanged.
                const int threads = threads_of_this_process();
                ar2inoSetup(FLAG_INIT, setup2.record());
                if (threads_of_this_process() != threads) return "a second reader was started";
                second.set_digital_input(7, true);
                BlockUnderTest di({}, {0}, {}, {7});
                ar2inoDI(FLAG_OUTPUT, di.record());
                if (!second.wait_for_requests(1))
                  return "the request did not reach the second line";
                // Checked after the second board has its request, so a request that went to the
                // wrong line is not missed for being looked for too early.
                if (first.request_count() != 0) return "the first line got a request";
                if (!pin_becomes(7, 1)) return "the second line's answer was not read";
                ar2inoSetup(FLAG_END, setup2.record());
                return "";
              }),
              ::testing::ExitedWithCode(0), "^$");
}

TEST_F(Startup, AShortReadIsDroppedWhole) {
  EXPECT_EXIT(in_child([]() -> std::string {
                Emulator emu;
                auto setup = setup_block(emu.path(), 115200);
                const auto others = orvel_test::thread_ids_of_this_process();
                ar2inoSetup(FLAG_INIT, setup.record());
                pid_t reader = 0;
                // The reader is the one thread that was not there before the set-up. Its id is
                // needed to follow how much that thread alone has read.
                for (const pid_t id : orvel_test::thread_ids_of_this_process())
                  if (others.count(id) == 0) reader = id;
                if (reader == 0) return "no reader";
                // Four bytes in one write, and the next frame only once the
                // reader has read them: its read returns exactly them.
                const long long read_before = orvel_test::bytes_read_by(reader);
                emu.send_raw({0x00, 0x06, 0x09, 0x00});
                if (!becomes_true([&] { return orvel_test::bytes_read_by(reader) == read_before + 4; }))
                  return "not read";
                emu.send_raw({0x00, 0x15, 0x05, 0x00, 0x00, 0x00});
                if (!pin_becomes(0x15, 5)) return "the next whole frame was not taken";
                // If the four bytes were kept and joined to the next frame, the six bytes 00 06 09
                // 00 00 15 would store 0x15000009 in pins[6], and the frames after that would be
                // read out of step. Dropping the short read whole keeps the next frame aligned.
                if (pins[6].load() != 0) return "the short read changed pins[6]";
                ar2inoSetup(FLAG_END, setup.record());
                return "";
              }),
              ::testing::ExitedWithCode(0), "^$");
}

// ---- faults of the board and the line, each in a process of its own --------

// Answers an earlier run left on the line are no answers to this one: today
// the first readings of a new run are stale.
TEST_F(Startup, InputLeftFromAnEarlierRunIsDiscarded) {
  EXPECT_EXIT(in_child([]() -> std::string {
                Emulator emu;
                emu.send_raw({0x01, 0x09, 0x10, 0x00, 0x00, 0x00});
                // The bytes must be waiting in the line before the set-up opens it. If they came
                // later, they would be taken as a fresh answer and the test would fail by chance.
                if (!becomes_true([&] { return emu.unread_by_host() == 6; })) return "bytes lost";
                auto setup = setup_block(emu.path(), 115200);
                ar2inoSetup(FLAG_INIT, setup.record());
                emu.send_raw({0x00, 0x15, 0x05, 0x00, 0x00, 0x00});
                if (!pin_becomes(0x15, 5)) return "the frame sent after the set-up was not taken";
                // Decided only after the later frame has been stored: the line keeps its order, so
                // a stale frame that was still there would have been taken by then.
                if (pins[9].load() != 0) return "the stale answer was taken";
                ar2inoSetup(FLAG_END, setup.record());
                return "";
              }),
              ::testing::ExitedWithCode(0), "^$");
}

// Frames the board cannot have sent for the pin they name are dropped: a
// 10-bit reading beyond 1023, a level that is not 0 or 1, an answer for an
// output pin (whose entry holds the value last sent), an answer to a request
// the pin's block does not make.
TEST_F(Startup, ImplausibleAnswersAreDropped) {
  EXPECT_EXIT(in_child([]() -> std::string {
                Emulator emu;
                auto setup = setup_block(emu.path(), 115200);
                ar2inoSetup(FLAG_INIT, setup.record());
                BlockUnderTest ai({}, {0}, {0, 1}, {9}), di({}, {0}, {}, {13});
                BlockUnderTest dout({0.9}, {}, {0.5}, {12});
                // The init passes tell the reader what each pin is for, and the frames are judged
                // by that: 9 is an analog input, 13 a digital input and 12 an output.
                ar2inoAI(FLAG_INIT, ai.record());
                ar2inoDI(FLAG_INIT, di.record());
                ar2inoDO(FLAG_INIT, dout.record());
                ar2inoDO(FLAG_OUTPUT, dout.record());  // pins[12] = 1, sent
                const Bytes dropped[] = {
                    {0x01, 9, 0x86, 0x6A, 0xF5, 0x77},   // reading 2,012,578,438
                    {0x01, 9, 0x00, 0x04, 0x00, 0x00},   // reading 1024
                    {0x01, 9, 0xFF, 0xFF, 0xFF, 0xFF},   // reading -1
                    {0x04, 9, 0x01, 0x00, 0x00, 0x00},   // a level for the analog pin
                    {0x04, 13, 0x02, 0x00, 0x00, 0x00},  // level 2
                    {0x00, 12, 0x00, 0x00, 0x00, 0x00},  // the output pin
                    {0x05, 12, 0x00, 0x00, 0x00, 0x00},  // the output pin, a write echoed
                };
                for (const Bytes& f : dropped) emu.send_raw(f);
                // Taken: the largest reading, a level, a frame with byte 0 left 0.
                emu.send_raw({0x01, 9, 0xFF, 0x03, 0x00, 0x00});
                emu.send_raw({0x00, 13, 0x01, 0x00, 0x00, 0x00});
                // Pin 13's good frame is sent last, so its arrival means that all the frames
                // before it have been handled.
                if (!pin_becomes(13, 1)) return "the plausible frames were not taken";
                if (pins[9].load() != 1023) return "pins[9] is " + std::to_string(pins[9].load());
                // Both frames for pin 12 carry 0, so an entry still at 1 shows that neither was
                // stored. Had one been, the next output step would compare with a value that was
                // never sent.
                if (pins[12].load() != 1) return "the output pin's entry was overwritten";
                ar2inoSetup(FLAG_END, setup.record());
                return "";
              }),
              ::testing::ExitedWithCode(0), "^$");
}

// The board is unplugged mid-run (the pty master closes): the reader says so
// once and ends instead of spinning; the input blocks keep the last values.
TEST_F(Startup, AVanishedBoardStopsTheReaderOnce) {
  EXPECT_EXIT(in_child([]() -> std::string {
                // Held by pointer so that the board can be destroyed in the middle of the check.
                // The path is copied first, as it is needed after that.
                auto emu = std::make_unique<Emulator>();
                const std::string path = emu->path();
                const int threads = threads_of_this_process();
                auto setup = setup_block(path, 115200);
                ar2inoSetup(FLAG_INIT, setup.record());
                emu->send_raw({0x03, 0x07, 0x2A, 0x00, 0x00, 0x00});
                if (!pin_becomes(7, 42)) return "no answer taken";
                emu.reset();  // its serving thread ends too
                // The base number included the emulator's thread but not the reader. One less than
                // that means both have ended. Waiting here also puts the reader's message ahead of
                // the encoder's, in the order the expected text demands.
                if (!becomes_true([&] { return threads_of_this_process() == threads - 1; }))
                  return "the reader still runs";
                BlockUnderTest enc({}, {0}, {}, {7, 1, 0});
                // Two steps on the dead line, but the expected text has a single message from the
                // encoder block: the failure is told once and not at every step.
                ar2inoENC(FLAG_OUTPUT, enc.record());
                ar2inoENC(FLAG_OUTPUT, enc.record());
                if (enc.output(0) != 42.0) return "the last value was lost";
                ar2inoSetup(FLAG_END, setup.record());
                return "";
              }),
              ::testing::ExitedWithCode(0),
              "^ar2inoSetup: device /dev/pts/[0-9]+ is gone \\((hung up|Input/output error)\\), "
              "reading stopped; outputs keep their last values\n"
              "ar2inoENC: device /dev/pts/[0-9]+ is gone \\(Input/output error\\), nothing more "
              "is sent to the board\n$");
}

// A board that stops reading fills the line; the output step then waits for
// room, but a stop request ends the wait, the message names the block, and
// the end pass (every output driven to 0) returns at once. Today the write
// blocks for ever.
TEST_F(Startup, AStalledBoardCannotKeepTheRunFromStopping) {
  EXPECT_EXIT(in_child([]() -> std::string {
                const int master = posix_openpt(O_RDWR | O_NOCTTY);  // never read
                if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "no pty";
                auto setup = setup_block(ptsname(master), 115200);
                ar2inoSetup(FLAG_INIT, setup.record());
                BlockUnderTest pwm({0.0}, {}, {0, 1}, {3});
                std::atomic<long> steps{0};
                std::atomic<pid_t> stepper{0};
                // The steps run on a thread of their own, because one of them is going to block
                // while this thread watches it and asks for the stop.
                std::thread stepping([&] {
                  stepper.store(orvel_test::this_thread_id());
                  for (long k = 0; !orvel_stop_requested(); ++k) {
                    // The values 1023 and 3071 take turns, so that each step has to write. With a
                    // constant input, send on change would leave the line idle and the step would
                    // never wait.
                    pwm.input(0) = (k % 2 == 0) ? 0.25 : 0.75;  // a new value every step
                    ar2inoPWM(FLAG_OUTPUT, pwm.record());
                    steps.fetch_add(1);
                  }
                });
                // Shows that the line took output to begin with, so that the later wait comes from
                // the stopped line and not from a set-up that failed.
                const bool sent = becomes_true([&] { return steps.load() > 100; });
                // The board stops taking output; the step then waits for room.
                orvel_test::StoppedLine stopped(ptsname(master));
                const bool waited = stopped.stopped() &&
                    becomes_true([&] { return orvel_test::waits_in_poll(stepper.load()); });
                orvel_stop_run(0, "stop");
                // The join returns only if the stop request ended the wait. It also has to come
                // before the end pass, which uses the same block record from this thread.
                stepping.join();
                ar2inoPWM(FLAG_END, pwm.record());
                ar2inoSetup(FLAG_END, setup.record());
                // The results are reported only now: returning earlier would destroy a thread that
                // was not joined, which terminates the process and hides the reason.
                if (!sent) return "no frames went out";
                return waited ? "" : "the step did not wait for room";
              }),
              ::testing::ExitedWithCode(0),
              "^ar2inoPWM: device /dev/pts/[0-9]+ stopped taking output; the stop goes on "
              "without it\n$");
}

// "$NAME" takes the device path from the environment.
TEST_F(Startup, DevicePathFromAnEnvironmentVariable) {
  EXPECT_EXIT(in_child([]() -> std::string {
                Emulator emu;
                // Set inside the child, so the variable does not reach the other tests.
                setenv("ORVEL_TEST_AR2INO_LINE", emu.path().c_str(), 1);
                auto setup = setup_block("$ORVEL_TEST_AR2INO_LINE", 115200);
                ar2inoSetup(FLAG_INIT, setup.record());
                emu.set_digital_input(8, true);
                BlockUnderTest di({}, {0}, {}, {8});
                ar2inoDI(FLAG_OUTPUT, di.record());
                if (!pin_becomes(8, 1)) return "no answer through the line the variable names";
                ar2inoSetup(FLAG_END, setup.record());
                return "";
              }),
              ::testing::ExitedWithCode(0), "^$");
}

TEST_F(Startup, FailedOpenEndsTheProcess) {
  // The directory does not exist, so the open fails in the same way whatever devices the machine
  // has.
  auto setup = setup_block("/nonexistent/ttyACM0", 115200);
  EXPECT_EXIT(ORVEL_AS_THE_PROGRAM(ar2inoSetup(FLAG_INIT, setup.record())), ::testing::ExitedWithCode(1),
              "^ Error opening USB\nar2inoSetup: cannot open /nonexistent/ttyACM0: No such file or "
              "directory\n$");
}

struct PinCase {
  const char* name;
  Dispatcher block;
  int pin;
};
void PrintTo(const PinCase& c, std::ostream* os) { *os << c.name << " pin " << c.pin; }
class PinOutOfRange : public ::testing::TestWithParam<PinCase> {};

TEST_P(PinOutOfRange, EndsInitWithAMessage) {
  // Set here because this fixture is not derived from Startup, whose SetUp does it for the other
  // start-up tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto& c = GetParam();
  // The two 1s are the encoder's divisor and its request to set the pin mode; the other blocks
  // take only the pin from this list.
  BlockUnderTest b({0}, {0}, {0, 1}, {c.pin, 1, 1});
  EXPECT_EXIT(ORVEL_AS_THE_PROGRAM(c.block(FLAG_INIT, b.record())), ::testing::ExitedWithCode(1),
              "^" + std::string(c.name) + ": pin " + std::to_string(c.pin) +
                  " is outside 0 \\.\\.\\. 126\n$");
}
// 127 and -1 lie just outside the two ends of the range. 1000 and -128 do not fit the single pin
// byte of a request, so the check must look at the whole integer before it is cut down.
INSTANTIATE_TEST_SUITE_P(
    Blocks, PinOutOfRange,
    ::testing::Values(PinCase{"ar2inoPWM", ar2inoPWM, 127}, PinCase{"ar2inoAO", ar2inoAO, -1},
                      PinCase{"ar2inoDO", ar2inoDO, 255}, PinCase{"ar2inoAI", ar2inoAI, 1000},
                      PinCase{"ar2inoDI", ar2inoDI, 127}, PinCase{"ar2inoENC", ar2inoENC, -128}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores, so the sign is spelled out: pin
      // -1 gives ar2inoAO_minus1.
      return std::string(info.param.name) + "_" +
             (info.param.pin < 0 ? "minus" + std::to_string(-info.param.pin)
                                 : std::to_string(info.param.pin));
    });

}  // namespace
