// Serial-line blocks: the frame layout byte for byte, the line settings on a
// termios record and read back from a pseudo-terminal, frames received and
// sent over the pseudo-terminal, and the failed open.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <bit>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "blocks.h"
#include "block_under_test.hpp"
#include "fake_services.hpp"
#include "protocol_checks.hpp"
#include "pty_pair.hpp"
#include "thread_count.hpp"
#include "stopped_line.hpp"
#include "wait_for.hpp"
#include "serial_line.hpp"

namespace {

using orvel_test::threads_of_this_process;

using orvel_test::BlockUnderTest;
using orvel_test::Dispatcher;
using orvel_test::PtyPair;
using Bytes = std::vector<unsigned char>;
namespace serial = orvel::serial;

// Calls the output step until the outputs hold `expected`; the reader thread
// delivers at its own pace.
bool outputs_become(Dispatcher block, BlockUnderTest& b, const std::vector<double>& expected) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    block(FLAG_OUTPUT, b.record());
    bool same = true;
    for (std::size_t i = 0; i < expected.size(); ++i)
      same = same && std::bit_cast<std::uint64_t>(b.output(static_cast<int>(i))) ==
                         std::bit_cast<std::uint64_t>(expected[i]);
    if (same) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// ---- frames, without any line ----------------------------------------------

struct FloatFrameCase {
  const char* name;
  double value;
  Bytes bytes;
};
class FloatFrame : public ::testing::TestWithParam<FloatFrameCase> {};

TEST_P(FloatFrame, IsLittleEndianBinary32RoundedToNearest) {
  const auto& c = GetParam();
  Bytes frame(8, 0xEE);
  serial::put_float(c.value, frame.data(), 1);
  EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 4), Bytes(4, 0xEE)) << "value 0 was touched";
  EXPECT_EQ(Bytes(frame.begin() + 4, frame.end()), c.bytes);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, FloatFrame,
    ::testing::Values(FloatFrameCase{"one", 1.0, {0x00, 0x00, 0x80, 0x3F}},
                      FloatFrameCase{"tenth", 0.1, {0xCD, 0xCC, 0xCC, 0x3D}},
                      FloatFrameCase{"minus_two", -2.0, {0x00, 0x00, 0x00, 0xC0}},
                      FloatFrameCase{"negative_zero", -0.0, {0x00, 0x00, 0x00, 0x80}},
                      // 1 + 2^-24 lies halfway: ties go to the even neighbour, 1.0
                      FloatFrameCase{"tie_to_even", 1.0 + 0x1p-24, {0x00, 0x00, 0x80, 0x3F}},
                      FloatFrameCase{
                          "above_tie", 1.0 + 0x1p-24 + 0x1p-40, {0x01, 0x00, 0x80, 0x3F}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SerialFrames, ValuesAreReadLittleEndianAtTheirOffsets) {
  const Bytes floats = {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0};
  EXPECT_EQ(serial::float_at(floats.data(), 0), 1.0);
  EXPECT_EQ(serial::float_at(floats.data(), 1), -2.0);
  const Bytes doubles = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F,
                         0x0D, 0x0A, 0x11, 0x13, 0xFF, 0x7F, 0x03, 0x40};
  EXPECT_EQ(serial::double_at(doubles.data(), 0), 0.5);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(serial::double_at(doubles.data(), 1)),
            0x40037FFF13110A0Dull);
}

// ---- line settings on a termios record --------------------------------------

termios all_flags_set() {
  termios t{};
  t.c_iflag = ~tcflag_t{0};
  t.c_oflag = ~tcflag_t{0};
  t.c_cflag = ~tcflag_t{0} & ~(CBAUD | CIBAUD);
  t.c_lflag = ~tcflag_t{0};
  cfsetispeed(&t, B9600);
  cfsetospeed(&t, B9600);
  return t;
}

enum class After { set, clear, kept };
struct FlagRule {
  const char* name;
  tcflag_t termios::*field;
  tcflag_t bits;
  After after;
};
void PrintTo(const FlagRule& r, std::ostream* os) { *os << r.name; }
std::string flag_rule_name(const ::testing::TestParamInfo<FlagRule>& info) {
  return info.param.name;
}

void expect_rule(const FlagRule& r, const termios& before, const termios& after) {
  const tcflag_t want = r.after == After::set     ? r.bits
                        : r.after == After::clear ? 0
                                                  : before.*r.field & r.bits;
  EXPECT_EQ(after.*r.field & r.bits, want) << std::hex << "before " << before.*r.field;
}

class ReceiverSettings : public ::testing::TestWithParam<FlagRule> {};
TEST_P(ReceiverSettings, HoldWhateverTheDeviceHadBefore) {
  const auto& r = GetParam();
  for (const termios before : {termios{}, all_flags_set()}) {
    termios t = before;
    serial::configure_receiver(t);
    expect_rule(r, before, t);
    EXPECT_EQ(t.c_cc[VMIN], 1);
    EXPECT_EQ(t.c_cc[VTIME], 100);
    EXPECT_EQ(cfgetispeed(&t), B115200);
  }
}
INSTANTIATE_TEST_SUITE_P(
    Rules, ReceiverSettings,
    ::testing::Values(
        FlagRule{"eight_bits_receiver_local", &termios::c_cflag, CS8 | CREAD | CLOCAL, After::set},
        FlagRule{"no_parity_one_stop_no_rtscts", &termios::c_cflag,
                 PARENB | PARODD | CSTOPB | CRTSCTS, After::clear},
        FlagRule{"hangup_on_close_kept", &termios::c_cflag, HUPCL, After::kept},
        FlagRule{"no_flow_control_no_break_ignore", &termios::c_iflag,
                 IGNBRK | IXON | IXOFF | IXANY, After::clear},
        FlagRule{"no_byte_translated_or_dropped", &termios::c_iflag,
                 ISTRIP | INLCR | IGNCR | ICRNL | PARMRK, After::clear},
        FlagRule{"break_interrupt_kept", &termios::c_iflag, BRKINT, After::kept},
        FlagRule{"no_output_processing", &termios::c_oflag, ~tcflag_t{0}, After::clear},
        FlagRule{"raw_no_echo", &termios::c_lflag, ~tcflag_t{0}, After::clear}),
    flag_rule_name);

class SenderSettings : public ::testing::TestWithParam<FlagRule> {};
TEST_P(SenderSettings, HoldWhateverTheDeviceHadBefore) {
  const auto& r = GetParam();
  for (const termios before : {termios{}, all_flags_set()}) {
    termios t = before;
    serial::configure_sender(t);
    expect_rule(r, before, t);
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 100);
    EXPECT_EQ(cfgetospeed(&t), B115200);
  }
}
INSTANTIATE_TEST_SUITE_P(
    Rules, SenderSettings,
    ::testing::Values(
        FlagRule{"eight_bits_local", &termios::c_cflag, CS8 | CLOCAL, After::set},
        FlagRule{"receiver_untouched", &termios::c_cflag, CREAD, After::kept},
        FlagRule{"no_parity_one_stop_no_rtscts", &termios::c_cflag,
                 PARENB | PARODD | CSTOPB | CRTSCTS, After::clear},
        FlagRule{"input_flags_untouched", &termios::c_iflag, ~tcflag_t{0}, After::kept},
        FlagRule{"local_flags_untouched", &termios::c_lflag, ~tcflag_t{0}, After::kept},
        FlagRule{"no_output_processing", &termios::c_oflag, ~tcflag_t{0}, After::clear}),
    flag_rule_name);

// ---- over a pseudo-terminal -------------------------------------------------

// Settings a terminal starts with that every block must change or keep.
void make_line_cooked(const PtyPair& pty) {
  termios t = pty.settings();
  cfsetispeed(&t, B9600);
  cfsetospeed(&t, B9600);
  t.c_cflag |= CSTOPB | CRTSCTS | HUPCL;
  t.c_cflag &= ~CLOCAL;
  t.c_iflag |= IXON | IXOFF | IXANY | ICRNL | INLCR | BRKINT;
  t.c_oflag |= OPOST | ONLCR;
  t.c_lflag |= ICANON | ECHO | ISIG;
  pty.apply(t);
}

class ReceivingBlock : public ::testing::TestWithParam<Dispatcher> {};

TEST_P(ReceivingBlock, ConfiguresTheLineAsReadBack) {
  PtyPair pty;
  make_line_cooked(pty);
  BlockUnderTest b({}, {0}, {}, {-1}, pty.path());
  GetParam()(FLAG_INIT, b.record());
  const termios t = pty.settings();
  EXPECT_EQ(cfgetispeed(&t), B115200);
  EXPECT_EQ(t.c_cflag & (CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD | HUPCL), CLOCAL | CREAD | HUPCL);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR), 0u);
  EXPECT_EQ(t.c_iflag & BRKINT, tcflag_t{BRKINT});
  EXPECT_EQ(t.c_oflag, 0u);
  EXPECT_EQ(t.c_lflag, 0u);
  EXPECT_EQ(t.c_cc[VMIN], 1);
  EXPECT_EQ(t.c_cc[VTIME], 100);
  EXPECT_GE(fcntl(b.int_par(0), F_GETFD), 0) << "intPar[0] holds the open line";
  GetParam()(FLAG_END, b.record());
}

TEST_P(ReceivingBlock, LeavesItsOutputsUntilAFrameArrivesAndIgnoresOtherFlags) {
  PtyPair pty;
  BlockUnderTest b({}, {7, 8}, {}, {-1}, pty.path());
  orvel_test::expect_flags_ignored(GetParam(), b, {0, 5, -1, FLAG_UPDATE});
  GetParam()(FLAG_INIT, b.record());
  for (int k = 0; k < 3; ++k) GetParam()(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), 7);
  EXPECT_EQ(b.output(1), 8);
  GetParam()(FLAG_END, b.record());
}

TEST_P(ReceivingBlock, EndStopsReadingAndClosesTheLine) {
  PtyPair pty;
  BlockUnderTest b({}, {0}, {}, {-1}, pty.path());
  GetParam()(FLAG_INIT, b.record());
  const int fd = b.int_par(0);
  GetParam()(FLAG_END, b.record());
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);
  pty.send(Bytes(8, 0x11));
  GetParam()(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), 0);
  // Nobody reads the line any more: the bytes stay in the queue.
  EXPECT_TRUE(pty.input_waiting(8));
}
// With no descriptor left for the reader's stop pipe the block still reads,
// and end still stops and joins the reader instead of waiting for ever.
// Runs in a child: exits 0 when both hold.
[[noreturn]] void read_and_end_without_a_stop_pipe(Dispatcher block, const PtyPair& pty) {
  alarm(20);  // a reader that cannot be stopped ends the child with SIGALRM
  const int lowest_free = dup(0);
  close(lowest_free);
  // The line takes the lowest free descriptor; the pipe then finds none.
  rlimit lim{};
  getrlimit(RLIMIT_NOFILE, &lim);
  lim.rlim_cur = static_cast<rlim_t>(lowest_free) + 1;
  setrlimit(RLIMIT_NOFILE, &lim);
  BlockUnderTest b({}, {0}, {}, {-1}, pty.path());
  block(FLAG_INIT, b.record());
  const Bytes one = block == serialIn ? Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}
                                      : Bytes{0, 0, 0x80, 0x3F};
  pty.send(one);
  const bool read = outputs_become(block, b, {1.0});
  block(FLAG_END, b.record());
  std::_Exit(read ? 0 : 2);
}

TEST_P(ReceivingBlock, EndReturnsWhenNoDescriptorWasLeftForTheStopPipe) {
#if defined(ORVEL_TEST_UNDER_UBSAN)
  GTEST_SKIP() << "the undefined-behaviour sanitizer probes memory through a pipe of its own, "
                  "which this test leaves no descriptor for";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  PtyPair pty;
  EXPECT_EXIT(read_and_end_without_a_stop_pipe(GetParam(), pty), ::testing::ExitedWithCode(0), "");
}
INSTANTIATE_TEST_SUITE_P(Blocks, ReceivingBlock, ::testing::Values(serialIn, serialInFloat),
                         [](const auto& info) {
                           return info.param == serialIn ? "serialIn" : "serialInFloat";
                         });

TEST(SerialInFloat, TwoOutputsFromOneFrame) {
  PtyPair pty;
  BlockUnderTest b({}, {0, 0}, {}, {-1}, pty.path());
  // Sent before the reader starts, so that it gets the frame in one read.
  pty.send({0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0});
  serialInFloat(FLAG_INIT, b.record());
  EXPECT_TRUE(outputs_become(serialInFloat, b, {1.0, -2.0}));
  serialInFloat(FLAG_END, b.record());
}

TEST(SerialInFloat, AShortReadRenewsOnlyTheStartOfTheFrame) {
  PtyPair pty;
  BlockUnderTest b({}, {0}, {}, {-1}, pty.path());
  pty.send({0x00, 0x00, 0x80, 0x3F});
  serialInFloat(FLAG_INIT, b.record());
  ASSERT_TRUE(outputs_become(serialInFloat, b, {1.0}));
  pty.send({0x00, 0x00, 0x40});
  // 00 00 40 3F: the fourth byte is still the one of the earlier frame.
  EXPECT_TRUE(outputs_become(serialInFloat, b, {0.75}));
  serialInFloat(FLAG_END, b.record());
}

TEST(SerialIn, OneDoubleAndBytesATerminalWouldTranslate) {
  PtyPair pty;
  make_line_cooked(pty);
  BlockUnderTest b({}, {0}, {}, {-1}, pty.path());
  pty.send({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F});
  serialIn(FLAG_INIT, b.record());
  ASSERT_TRUE(outputs_become(serialIn, b, {0.5}));
  // CR, NL, XON, XOFF and ^C arrive after the line is configured and must
  // come through unchanged.
  pty.send({0x0D, 0x0A, 0x11, 0x13, 0xFF, 0x7F, 0x03, 0x40});
  EXPECT_TRUE(outputs_become(serialIn, b, {std::bit_cast<double>(0x40037FFF13110A0Dull)}));
  serialIn(FLAG_END, b.record());
}

TEST(SerialOutFloat, SendsOneFrameOfFloatsPerStep) {
  PtyPair pty;
  make_line_cooked(pty);
  termios quiet = pty.settings();
  // The sender leaves echo and line editing as they are; keep them out of the way.
  quiet.c_lflag &= ~(ECHO | ICANON);
  pty.apply(quiet);
  pty.send({0x41, 0x42, 0x43});
  ASSERT_TRUE(pty.input_waiting(3));
  BlockUnderTest b({1.0, 0.1}, {}, {}, {-1}, pty.path());
  serialOutFloat(FLAG_INIT, b.record());
  EXPECT_EQ(pty.unread_input(), 0) << "pending input is discarded at init";

  const termios t = pty.settings();
  EXPECT_EQ(cfgetospeed(&t), B115200);
  EXPECT_EQ(t.c_oflag, 0u);
  EXPECT_EQ(t.c_cflag & (CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(t.c_cflag & (CLOCAL | HUPCL), CLOCAL | HUPCL);
  EXPECT_EQ(t.c_lflag, quiet.c_lflag) << "local flags untouched";
  EXPECT_EQ(t.c_iflag & (IXON | ICRNL), IXON | ICRNL) << "input flags untouched";
  EXPECT_EQ(t.c_cc[VMIN], 0);
  EXPECT_EQ(t.c_cc[VTIME], 100);

  serialOutFloat(FLAG_OUTPUT, b.record());
  EXPECT_EQ(pty.receive(8), (Bytes{0x00, 0x00, 0x80, 0x3F, 0xCD, 0xCC, 0xCC, 0x3D}));
  b.input(0) = -2.0;
  b.input(1) = 10.0;  // 0A 00 00 00 would gain a CR with output processing on
  serialOutFloat(FLAG_OUTPUT, b.record());
  EXPECT_EQ(pty.receive(8), (Bytes{0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x20, 0x41}));
  EXPECT_TRUE(pty.nothing_more_sent());

  orvel_test::expect_flags_ignored(serialOutFloat, b, {0, 5, -1, FLAG_UPDATE});
  EXPECT_TRUE(pty.nothing_more_sent());
  const int fd = b.int_par(0);
  serialOutFloat(FLAG_END, b.record());
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);
}

// ---- faults of the device --------------------------------------------------

using orvel_test::becomes_true;

// A device that vanishes mid-run (the pty master closes, as a USB adapter
// unplugged): the reader says so once and ends instead of spinning on a
// line that only returns errors, and the outputs keep their last values.
TEST_P(ReceivingBlock, ReaderStopsOnceTheDeviceVanishesAndOutputsHold) {
  auto pty = std::make_unique<PtyPair>();
  BlockUnderTest b({}, {0}, {}, {-1}, pty->path());
  const int before = threads_of_this_process();
  testing::internal::CaptureStderr();
  GetParam()(FLAG_INIT, b.record());
  ASSERT_EQ(threads_of_this_process(), before + 1);
  pty->send(GetParam() == serialIn ? Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F} : Bytes{0, 0, 0x80, 0x3F});
  ASSERT_TRUE(outputs_become(GetParam(), b, {1.0}));
  pty->close_master();
  EXPECT_TRUE(becomes_true([&] { return threads_of_this_process() == before; }))
      << "the reader still runs on a device that has gone";
  for (int k = 0; k < 3; ++k) GetParam()(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), 1.0);
  GetParam()(FLAG_END, b.record());
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string name = GetParam() == serialIn ? "serialIn" : "serialInFloat";
  // The reason is the kernel's: a hang-up, or EIO from a read.
  EXPECT_THAT(err, ::testing::MatchesRegex(name + ": device " + pty->path() +
                                           " is gone \\((hung up|Input/output error)\\), reading "
                                           "stopped; outputs keep their last values\n"));
}

// No reader outlives its block's end: the thread count is back where it was.
TEST_P(ReceivingBlock, EndJoinsTheReader) {
  PtyPair pty;
  const int before = threads_of_this_process();
  std::vector<std::unique_ptr<BlockUnderTest>> blocks;
  for (int k = 0; k < 3; ++k) {
    blocks.push_back(std::make_unique<BlockUnderTest>(std::vector<double>{}, std::vector<double>{0},
                                                      std::vector<double>{}, std::vector<int>{-1},
                                                      pty.path()));
    GetParam()(FLAG_INIT, blocks.back()->record());
  }
  EXPECT_EQ(threads_of_this_process(), before + 3);
  for (auto& b : blocks) GetParam()(FLAG_END, b->record());
  EXPECT_EQ(threads_of_this_process(), before) << "end returned before its reader had ended";
}

// A device that stops reading fills the line; the step then waits for room,
// but a stop request ends the wait within the stated bound and the end pass
// runs. Today the write blocks for ever and only a kill ends the process.
TEST(SerialOutFloat, AStalledDeviceCannotKeepTheRunFromStopping) {
  PtyPair pty;  // nobody reads the master side
  BlockUnderTest b({1.0, 2.0}, {}, {}, {-1}, pty.path());
  serialOutFloat(FLAG_INIT, b.record());
  std::atomic<long> steps{0};
  std::atomic<pid_t> stepper{0};
  testing::internal::CaptureStderr();
  auto stepping = std::async(std::launch::async, [&] {
    stepper.store(orvel_test::this_thread_id());
    while (!orvel_stop_requested()) {
      serialOutFloat(FLAG_OUTPUT, b.record());
      steps.fetch_add(1);
    }
  });
  EXPECT_TRUE(becomes_true([&] { return steps.load() > 100; })) << "no frames went out";
  // The device stops taking output; the step then waits for room.
  orvel_test::StoppedLine stopped(pty.path());
  EXPECT_TRUE(stopped.stopped());
  EXPECT_TRUE(becomes_true([&] { return orvel_test::waits_in_poll(stepper.load()); }))
      << "the step did not wait for room";
  orvel_stop_run(0, "stop");
  EXPECT_EQ(stepping.wait_for(std::chrono::seconds(5)), std::future_status::ready)
      << "the step is still blocked in its write";
  serialOutFloat(FLAG_END, b.record());
  const std::string err = testing::internal::GetCapturedStderr();
  orvel_test::clear_stop_requests();
  EXPECT_EQ(err, "serialOutFloat: device " + pty.path() +
                     " stopped taking output; the stop goes on without it\n");
}

struct OpenFailureCase {
  const char* name;
  Dispatcher block;
};
class OpenFailure : public ::testing::TestWithParam<OpenFailureCase> {};

// The old line stays first; the next one names the block, the path and the
// reason.
TEST_P(OpenFailure, EndsTheProcessWithStatusOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  BlockUnderTest b({0.0}, {0.0}, {}, {-1}, "/nonexistent/ttyUSB0");
  EXPECT_EXIT(ORVEL_AS_THE_PROGRAM(GetParam().block(FLAG_INIT, b.record())), ::testing::ExitedWithCode(1),
              "^ Error opening USB\n" + std::string(GetParam().name) +
                  ": cannot open /nonexistent/ttyUSB0: No such file or directory\n$");
}

// "$NAME" takes the path from the environment, as the network blocks take
// their host (the rule is theirs, shared; its unset-variable case is tested
// with them).
TEST_P(OpenFailure, PathFromAnEnvironmentVariable) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  setenv("ORVEL_TEST_SERIAL_LINE", "/nonexistent/ttyACM7", 1);
  BlockUnderTest b({0.0}, {0.0}, {}, {-1}, "$ORVEL_TEST_SERIAL_LINE");
  EXPECT_EXIT(ORVEL_AS_THE_PROGRAM(GetParam().block(FLAG_INIT, b.record())), ::testing::ExitedWithCode(1),
              "cannot open /nonexistent/ttyACM7: No such file or directory\n$");
}
INSTANTIATE_TEST_SUITE_P(Blocks, OpenFailure,
                         ::testing::Values(OpenFailureCase{"serialIn", serialIn},
                                           OpenFailureCase{"serialInFloat", serialInFloat},
                                           OpenFailureCase{"serialOutFloat", serialOutFloat}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
