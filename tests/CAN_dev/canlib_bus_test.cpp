// The library over a real pseudo-terminal to the simulated nodes: frames on
// the wire, values read back, open/close counting, and start-up failures.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <linux/can.h>
#include <linux/can/raw.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <thread>
#include <cstring>
#include <string>
#include <vector>

#include "can_sim_fixture.hpp"
#include "thread_count.hpp"
#include "stopped_line.hpp"
#include "wait_for.hpp"

namespace {

using orvel_test::threads_of_this_process;

using orvel::sim::NodeKind;
using orvel_test::frame;
using namespace std::chrono_literals;

class CanBus : public orvel_test::SimulatedBus {
 protected:
  void add_nodes(orvel::sim::Simulator& s) override {
    s.add_node(NodeKind::kEpos, 1);
    s.add_node(NodeKind::kFaulhaber, 2);
  }
  int open() { return canOpenTH(const_cast<char*>(device().c_str())); }
  void upload(uint16_t cob, uint16_t index, uint8_t sub) {
    uint8_t req[8] = {0x40, static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8), sub};
    sendMsg(cob, req, 8);
  }
};

TEST_F(CanBus, SendsFramesOfEveryLengthInOrder) {
  ASSERT_EQ(open(), 0);
  std::vector<orvel::can::CanFrame> expected;
  uint8_t bytes[8] = {0x2B, 0x40, 0x60, 0x00, 0x06, 0x11, 0x22, 0x33};
  for (int len = 0; len <= 8; ++len) {
    sendMsg(static_cast<uint16_t>(0x180 + len), bytes, len);
    orvel::can::CanFrame f = frame(static_cast<uint16_t>(0x180 + len), {});
    f.len = static_cast<uint8_t>(len);
    for (int i = 0; i < len; ++i) f.data[i] = bytes[i];
    expected.push_back(f);
  }
  uint8_t nmt[2] = {0x01, 0x02};
  sendMsg(0, nmt, 2);
  expected.push_back(frame(0, {0x01, 0x02}));
  expect_bus(expected);
  EXPECT_EQ(node(2, [](auto& n) { return n.nmt(); }), orvel::sim::NmtState::kOperational);
}

TEST_F(CanBus, ReadsSignedValuesOfTheRegisteredKey) {
  ASSERT_EQ(open(), 0);
  preset(1, 0x6064, 0, static_cast<uint32_t>(-123456));
  preset(2, 0x6064, 0, 4242);
  preset(2, 0x2314, 8, static_cast<uint16_t>(-5));
  registerMsg(0x581, 0x6064, 0);
  registerMsg(0x582, 0x6064, 0);
  registerMsg(0x582, 0x2314, 8);
  EXPECT_EQ(getValue(0x581, 0x6064, 0), 0) << "before any answer";

  upload(0x601, 0x6064, 0);
  EXPECT_EQ(getValue(0x581, 0x6064, 0), -123456);
  EXPECT_EQ(get2ByteValue(0x581, 0x6064, 0), static_cast<short>(-123456 & 0xFFFF));
  upload(0x602, 0x6064, 0);
  EXPECT_EQ(getValue(0x582, 0x6064, 0), 4242) << "the other node's answer";
  orvel_test::set_Tsamp(0);  // node 1 was asked too (same object): take what is held
  EXPECT_EQ(getValue(0x581, 0x6064, 0), -123456) << "kept per node";
  orvel_test::set_Tsamp(kTsamp);
  upload(0x602, 0x2314, 8);
  EXPECT_EQ(get2ByteValue(0x582, 0x2314, 8), -5);
  EXPECT_EQ(getValue(0x582, 0x2314, 8), 0xFFFB) << "bytes 4-7 of a 2-byte answer";
}

TEST_F(CanBus, AnAbortAnswerLeavesTheValue) {
  ASSERT_EQ(open(), 0);
  preset(1, 0x6064, 0, 8);
  registerMsg(0x581, 0x6064, 0);
  upload(0x601, 0x6064, 0);
  ASSERT_EQ(getValue(0x581, 0x6064, 0), 8);
  // Writing the read-only position is refused with an abort naming the same key.
  uint8_t write[8] = {0x23, 0x64, 0x60, 0x00, 0x01, 0x00, 0x00, 0x00};
  sendMsg(0x601, write, 8);
  EXPECT_EQ(getValue(0x581, 0x6064, 0), 8);
  registerMsg(0x581, 0x5555, 0);
  upload(0x601, 0x5555, 0);  // no such object
  EXPECT_EQ(getValue(0x581, 0x5555, 0), 0);
}

TEST_F(CanBus, ASilentNodeGivesTheLatestValue) {
  orvel_test::set_Tsamp(0.02);  // a short wait: the node will not answer
  ASSERT_EQ(open(), 0);
  preset(1, 0x6064, 0, 31);
  registerMsg(0x581, 0x6064, 0);
  upload(0x601, 0x6064, 0);
  orvel_test::set_Tsamp(kTsamp);
  ASSERT_EQ(getValue(0x581, 0x6064, 0), 31);
  uint8_t stop[2] = {0x02, 0x01};  // a stopped node answers no SDO
  sendMsg(0, stop, 2);
  preset(1, 0x6064, 0, 32);
  orvel_test::set_Tsamp(0.02);
  upload(0x601, 0x6064, 0);
  EXPECT_EQ(getValue(0x581, 0x6064, 0), 31);
  EXPECT_EQ(get2ByteValue(0x581, 0x6064, 0), 31);
}

TEST_F(CanBus, CountsOpensAndClosesAndSendsUntilTheLastClose) {
  ASSERT_EQ(open(), 0);
  char other[] = "/nonexistent/other-device";
  EXPECT_EQ(canOpenTH(other), 0) << "the bus is open already";
  ASSERT_EQ(open(), 0);
  EXPECT_EQ(orvel::can::open_count(), 3);
  canClose();
  canClose();
  uint8_t stop[8] = {0x22, 0x30, 0x20, 0x00, 0, 0, 0, 0};
  sendMsg(0x601, stop, 8);  // a block's end after the others closed
  canClose();
  EXPECT_EQ(orvel::can::open_count(), 0);
  sendMsg(0x601, stop, 8);  // nowhere to go: dropped
  canClose();               // one close too many changes nothing
  EXPECT_EQ(orvel::can::open_count(), 0);
  expect_bus({frame(0x601, {0x22, 0x30, 0x20, 0x00, 0, 0, 0, 0})});

  ASSERT_EQ(open(), 0) << "the bus opens again";
  sendMsg(0x601, stop, 8);
  ASSERT_TRUE(sim().wait_received(2, 10s));
}

TEST_F(CanBus, ClosingForgetsTheKeys) {
  ASSERT_EQ(open(), 0);
  preset(1, 0x6064, 0, 8);
  registerMsg(0x581, 0x6064, 0);
  upload(0x601, 0x6064, 0);
  ASSERT_EQ(getValue(0x581, 0x6064, 0), 8);
  canClose();
  ASSERT_EQ(open(), 0);
  EXPECT_EQ(getValue(0x581, 0x6064, 0), 0);
}

TEST_F(CanBus, TakesABitRateAfterThePath) {
  const std::string text = device() + "@500000";
  ASSERT_EQ(canOpenTH(const_cast<char*>(text.c_str())), 0);
  uint8_t nmt[2] = {0x80, 0x00};
  sendMsg(0, nmt, 2);
  expect_bus({frame(0, {0x80, 0x00})});
}

using orvel_test::becomes_true;

// The adapter is unplugged mid-run: said once (today nothing is said and the
// blocks read stale values for ever without a word), the reception thread
// ends, the values read so far stay, and closing still works.
TEST_F(CanBus, LosingTheAdapterIsReportedOnce) {
  const std::string path = device();
  const int threads = threads_of_this_process();  // the simulator's serving thread among them
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(open(), 0);
  EXPECT_EQ(threads_of_this_process(), threads + 1) << "one reception thread";
  preset(1, 0x6064, 0, 77);
  registerMsg(0x581, 0x6064, 0);
  upload(0x601, 0x6064, 0);
  ASSERT_EQ(getValue(0x581, 0x6064, 0), 77);
  unplug();
  EXPECT_TRUE(becomes_true([&] { return threads_of_this_process() == threads - 1; }))
      << "the reception thread still runs";
  orvel_test::set_Tsamp(0.02);  // no answer can come: a short wait
  upload(0x601, 0x6064, 0);
  EXPECT_EQ(getValue(0x581, 0x6064, 0), 77);
  canClose();
  const std::string err = ::testing::internal::GetCapturedStderr();
  // The reason is the kernel's: a hang-up, or EIO from a read.
  EXPECT_THAT(err, ::testing::MatchesRegex("CAN bus: device " + path +
                                           " lost \\((hung up|Input/output error)\\), no more "
                                           "frames are received; the read blocks keep their last "
                                           "values\n"));
}

// An adapter that stops reading: sendMsg waits for room on the line, but a
// stop request ends the wait, and closing the bus returns at once. Today
// the write blocks for ever.
TEST(CanBusStalled, AnAdapterThatStopsReadingCannotKeepTheRunFromStopping) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);  // never read
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::string path = ptsname(master);
  ASSERT_EQ(canOpenTH(path.data()), 0);
  ::testing::internal::CaptureStderr();
  std::atomic<long> sent{0};
  std::atomic<pid_t> sender{0};
  auto sending = std::async(std::launch::async, [&] {
    sender.store(orvel_test::this_thread_id());
    uint8_t f[8] = {0x40, 0x64, 0x60, 0, 0, 0, 0, 0};
    while (!orvel_stop_requested()) {
      sendMsg(0x601, f, 8);
      sent.fetch_add(1);
    }
  });
  EXPECT_TRUE(becomes_true([&] { return sent.load() > 100; })) << "no frames went out";
  // The adapter stops taking output; sendMsg then waits for room.
  orvel_test::StoppedLine stopped(path);
  ASSERT_TRUE(stopped.stopped());
  EXPECT_TRUE(becomes_true([&] { return orvel_test::waits_in_poll(sender.load()); }))
      << "sendMsg did not wait for room";
  orvel_stop_run(0, "stop");
  EXPECT_EQ(sending.wait_for(5s), std::future_status::ready) << "sendMsg is still blocked";
  canClose();
  const std::string err = ::testing::internal::GetCapturedStderr();
  orvel_test::clear_stop_requests();
  close(master);
  EXPECT_EQ(err,
            "sendMsg: device " + path + " stopped taking output; the stop goes on without it\n");
}

// Adapters that end lines with "\r\n" and write lower-case hex.
class CanBusOddAdapter : public CanBus {
 protected:
  orvel::sim::SimOptions sim_options() override {
    auto o = CanBus::sim_options();
    o.crlf = o.lowercase = true;
    return o;
  }
};

TEST_F(CanBusOddAdapter, StillReadsTheAnswers) {
  ASSERT_EQ(open(), 0);
  preset(1, 0x6064, 0, 0xABCDEF);
  registerMsg(0x581, 0x6064, 0);
  upload(0x601, 0x6064, 0);
  EXPECT_EQ(getValue(0x581, 0x6064, 0), 0xABCDEF);
}

struct OpenFailure {
  const char* name;
  const char* text;
  const char* reason;
};
void PrintTo(const OpenFailure& c, std::ostream* os) { *os << c.name; }
class CanOpenFailure : public ::testing::TestWithParam<OpenFailure> {};

TEST_P(CanOpenFailure, SaysWhichDeviceAndWhy) {
  const auto& c = GetParam();
  std::string text = c.text;
  ::testing::internal::CaptureStderr();
  const int rc = canOpenTH(text.data());
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(orvel::can::open_count(), 0);
  EXPECT_NE(err.find("\"" + text + "\""), std::string::npos) << err;
  EXPECT_NE(err.find(c.reason), std::string::npos) << err;
}
INSTANTIATE_TEST_SUITE_P(
    Texts, CanOpenFailure,
    ::testing::Values(
        OpenFailure{"MissingSerialLine", "/nonexistent/ttyACM9", "No such file or directory"},
        OpenFailure{"NotASerialLine", "/dev/null", "not a serial line"},
        OpenFailure{"BadBitRate", "/dev/null@12345", "unsupported bit rate 12345"},
        OpenFailure{"NoDevice", "", "no CAN device given"},
        // Fails whether or not the kernel has CAN sockets: no such interface.
        OpenFailure{"MissingInterface", "nosuchcan7", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// SocketCAN needs a kernel with CAN sockets and a virtual interface vcan0
// (ip link add dev vcan0 type vcan && ip link set up vcan0).
class SocketCan : public ::testing::Test {
 protected:
  void SetUp() override {
    peer_ = socket(PF_CAN, SOCK_RAW, CAN_RAW);
    if (peer_ < 0)
      GTEST_SKIP() << "this kernel offers no CAN sockets (" << std::strerror(errno)
                   << "): the SocketCAN backend cannot be tested here";
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "vcan0", IFNAMSIZ - 1);
    if (ioctl(peer_, SIOCGIFINDEX, &ifr) < 0)
      GTEST_SKIP() << "no virtual CAN interface vcan0: the SocketCAN backend cannot be tested";
    sockaddr_can addr{};
    addr.can_family = AF_CAN;
    addr.can_ifindex = ifr.ifr_ifindex;
    ASSERT_EQ(bind(peer_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    orvel_test::set_Tsamp(20.0);
  }
  void TearDown() override {
    while (orvel::can::open_count() > 0) canClose();
    if (peer_ >= 0) close(peer_);
    orvel_test::set_Tsamp(0.0002);
  }
  int peer_ = -1;
};

TEST_F(SocketCan, FramesGoOutAndAnswersComeBack) {
  char dev[] = "vcan0";
  ASSERT_EQ(canOpenTH(dev), 0);
  registerMsg(0x585, 0x6064, 0);
  uint8_t req[8] = {0x40, 0x64, 0x60, 0x00, 0, 0, 0, 0};
  sendMsg(0x605, req, 8);
  can_frame got{};
  ASSERT_EQ(read(peer_, &got, sizeof got), static_cast<ssize_t>(sizeof got));
  EXPECT_EQ(got.can_id, 0x605u);
  EXPECT_EQ(got.can_dlc, 8);
  EXPECT_EQ(std::memcmp(got.data, req, 8), 0);

  can_frame answer{};
  answer.can_id = 0x585;
  answer.can_dlc = 8;
  const uint8_t bytes[8] = {0x43, 0x64, 0x60, 0x00, 0x18, 0xFC, 0xFF, 0xFF};
  std::memcpy(answer.data, bytes, 8);
  ASSERT_EQ(write(peer_, &answer, sizeof answer), static_cast<ssize_t>(sizeof answer));
  EXPECT_EQ(getValue(0x585, 0x6064, 0), -1000);
}

}  // namespace
