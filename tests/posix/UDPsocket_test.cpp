// UDPsocketTx and UDPsocketRx with UDP peers on loopback.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <thread>
#include <vector>

#include "blocks.h"
#include "block_under_test.hpp"
#include "child_process.hpp"
#include "loopback.hpp"
#include "protocol_checks.hpp"
#include "thread_count.hpp"

namespace {

int open_descriptors() {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)e;
    ++n;
  }
  return n;
}

using namespace orvel_test;

constexpr double kUntouched = -7.25;

std::vector<double> receive_datagram(int fd, std::size_t* bytes) {
  std::vector<double> v(16);
  const ssize_t n = recv(fd, v.data(), v.size() * sizeof(double), 0);
  *bytes = n > 0 ? static_cast<std::size_t>(n) : 0;
  v.resize(*bytes / sizeof(double));
  return v;
}

TEST(UDPsocketTx, TwoInstancesSendToTheirOwnDestinations) {
  int port_a = 0, port_b = 0;
  Fd a = bound_udp("127.0.0.1", &port_a), b = bound_udp("127.0.0.1", &port_b);
  BlockUnderTest tx_a({1, 2}, {}, {}, {port_a, 0}, "127.0.0.1");
  BlockUnderTest tx_b({3, 4, 5}, {}, {}, {port_b, 0}, "localhost");
  UDPsocketTx(FLAG_INIT, tx_a.record());
  UDPsocketTx(FLAG_INIT, tx_b.record());
  UDPsocketTx(FLAG_OUTPUT, tx_a.record());
  UDPsocketTx(FLAG_OUTPUT, tx_b.record());
  tx_a.input(0) = 10;
  UDPsocketTx(FLAG_OUTPUT, tx_a.record());

  std::size_t bytes = 0;
  EXPECT_EQ(receive_datagram(a.get(), &bytes), (std::vector<double>{1, 2}));
  EXPECT_EQ(bytes, 16u);
  EXPECT_EQ(receive_datagram(a.get(), &bytes), (std::vector<double>{10, 2}));
  EXPECT_EQ(receive_datagram(b.get(), &bytes), (std::vector<double>{3, 4, 5}));
  EXPECT_EQ(bytes, 24u);
  EXPECT_EQ(bytes_unread(b.get()), 0);
  UDPsocketTx(FLAG_END, tx_a.record());
  UDPsocketTx(FLAG_END, tx_b.record());
}

TEST(UDPsocketTx, IgnoresFlagsThatNameNoPhase) {
  BlockUnderTest tx({1}, {}, {}, {0, 0}, "127.0.0.1");
  expect_flags_ignored(UDPsocketTx, tx, {0, 5, -1, FLAG_UPDATE});
}

class RxBlock {
 public:
  RxBlock(int nout, const std::string& address)
      : b_({}, std::vector<double>(static_cast<std::size_t>(nout), kUntouched), {},
           {0, 0}, address) {}
  ~RxBlock() {
    if (b_.record()->ptrPar != nullptr) UDPsocketRx(FLAG_END, b_.record());
  }
  void init() { UDPsocketRx(FLAG_INIT, b_.record()); }
  void step() { UDPsocketRx(FLAG_OUTPUT, b_.record()); }
  std::vector<double> outputs() {
    std::vector<double> v;
    for (int j = 0; j < b_.record()->nout; ++j) v.push_back(b_.output(j));
    return v;
  }
  // Port 0 lets the block's bind pick a free port, so no other test process
  // can take it between a probe and the bind.
  int port() {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd(), reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
  }
  int fd() { return b_.int_par(1); }
  void send(int from, const std::vector<double>& values) {
    send_datagram(from, port(), values.data(), values.size() * sizeof(double));
  }
  // Every datagram sent so far has been taken off the socket by the reader.
  bool drained() { return bytes_unread(fd()) == 0; }
  BlockUnderTest& block() { return b_; }

 private:
  BlockUnderTest b_;
};

TEST(UDPsocketRx, IgnoresFlagsThatNameNoPhase) {
  RxBlock rx(1, "127.0.0.1");
  expect_flags_ignored(UDPsocketRx, rx.block(), {0, 5, -1, FLAG_UPDATE});
}

TEST(UDPsocketRx, OutputsShowTheNewestValuesOnlyAtSteps) {
  RxBlock rx(2, "127.0.0.1");
  rx.init();
  Fd sender(socket(AF_INET, SOCK_DGRAM, 0));
  rx.step();
  EXPECT_EQ(rx.outputs(), (std::vector<double>{kUntouched, kUntouched}));

  rx.send(sender.get(), {1, 2});
  rx.send(sender.get(), {3, 4});
  rx.send(sender.get(), {5});  // marks the end of the burst
  // Once the last datagram is off the socket, the first two have been taken
  // in; only the marker may still be on its way to the buffer.
  ASSERT_TRUE(wait_until([&] { return rx.drained(); }));
  rx.step();
  EXPECT_EQ(rx.outputs()[1], 4);
  EXPECT_TRUE(rx.outputs()[0] == 3 || rx.outputs()[0] == 5) << rx.outputs()[0];
  // The short datagram updates only the value it carries.
  ASSERT_TRUE(wait_until([&] {
    rx.step();
    return rx.outputs()[0] == 5;
  }));
  EXPECT_EQ(rx.outputs()[1], 4);
}

// The reader waits where a stop request wakes it: end joins it at once,
// whether or not a datagram ever came, and no reader outlives its block.
TEST(UDPsocketRx, EndJoinsTheReader) {
  const int before = threads_of_this_process();
  {
    RxBlock quiet(1, "127.0.0.1"), busy(2, "127.0.0.1");
    quiet.init();
    busy.init();
    EXPECT_EQ(threads_of_this_process(), before + 2);
    Fd sender(socket(AF_INET, SOCK_DGRAM, 0));
    busy.send(sender.get(), {1, 2});
    ASSERT_TRUE(wait_until([&] { return busy.drained(); }));
  }  // both ended here
  EXPECT_EQ(threads_of_this_process(), before);
}

// Values pass to the step without a lock: a step shows whole datagrams,
// never the first half of one with the second half of another, while a
// burst arrives.
TEST(UDPsocketRx, AStepNeverShowsPartsOfTwoDatagrams) {
  RxBlock rx(2, "127.0.0.1");
  rx.init();
  Fd sender(socket(AF_INET, SOCK_DGRAM, 0));
  constexpr int kDatagrams = 3000;
  std::thread sending([&] {
    for (int k = 1; k <= kDatagrams; ++k) {
      rx.send(sender.get(), {double(k), double(-k)});
      if (k % 64 == 0) std::this_thread::yield();
    }
  });
  int steps = 0;
  bool whole = true;
  while (rx.outputs()[0] != kDatagrams && steps < 10000000) {
    rx.step();
    ++steps;
    const auto v = rx.outputs();
    if (v[0] != kUntouched && v[0] != -v[1]) whole = false;
  }
  sending.join();
  EXPECT_TRUE(whole);
  // The last datagram may have been dropped by a full socket buffer; the
  // newest one that arrived is shown either way.
  ASSERT_TRUE(wait_until([&] { return rx.drained(); }));
  rx.step();
  EXPECT_EQ(rx.outputs()[0], -rx.outputs()[1]);
  EXPECT_GT(rx.outputs()[0], 0);
}

struct DatagramCase {
  const char* name;
  std::vector<unsigned char> bytes;
  std::vector<double> expected;
};
class Datagram : public ::testing::TestWithParam<DatagramCase> {};

std::vector<unsigned char> bytes_of(const std::vector<double>& v, std::size_t extra = 0) {
  std::vector<unsigned char> b(v.size() * sizeof(double) + extra, 0xAB);
  std::memcpy(b.data(), v.data(), v.size() * sizeof(double));
  return b;
}

TEST_P(Datagram, UpdatesOnlyTheValuesItCarries) {
  RxBlock rx(3, "127.0.0.1");
  rx.init();
  Fd sender(socket(AF_INET, SOCK_DGRAM, 0));
  const auto& c = GetParam();
  send_datagram(sender.get(), rx.port(), c.bytes.data(), c.bytes.size());
  // A marker that changes only the first value shows the datagram was handled.
  rx.send(sender.get(), {-100});
  ASSERT_TRUE(wait_until([&] {
    rx.step();
    return rx.outputs()[0] == -100;
  }));
  EXPECT_EQ(rx.outputs()[1], c.expected[1]);
  EXPECT_EQ(rx.outputs()[2], c.expected[2]);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, Datagram,
    ::testing::Values(
        DatagramCase{"Whole", bytes_of({1, 2, 3}), {-100, 2, 3}},
        DatagramCase{"TwoValues", bytes_of({1, 2}), {-100, 2, kUntouched}},
        DatagramCase{"TrailingPartOfAValue", bytes_of({1, 2}, 5), {-100, 2, kUntouched}},
        DatagramCase{"LongerThanAFrameIsCut", bytes_of({1, 2, 3, 4, 5}), {-100, 2, 3}},
        DatagramCase{"Empty", {}, {-100, kUntouched, kUntouched}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UDPsocketRx, AnyAddressReceivesOnLoopback) {
  RxBlock rx(1, "0.0.0.0");
  rx.init();
  Fd sender(socket(AF_INET, SOCK_DGRAM, 0));
  rx.send(sender.get(), {12.5});
  ASSERT_TRUE(wait_until([&] {
    rx.step();
    return rx.outputs()[0] == 12.5;
  }));
}

struct BindFailure {
  const char* name;
  std::string address;
  bool port_in_use;
  std::string err;  // the line naming the block and what failed; PORT stands for the port
};
class UDPsocketRxInit : public ::testing::TestWithParam<BindFailure> {};

// Status 1 with one line on standard error that says what failed (once a
// silent exit), and nothing held: the block is not ended, so init must have
// closed its socket.
TEST_P(UDPsocketRxInit, FailsTheStartWithStatusOneAndSaysWhy) {
  int busy_port = 0;
  Fd busy = bound_udp("127.0.0.1", &busy_port);
  const auto& c = GetParam();
  auto child = run_in_child([&] {
    BlockUnderTest rx({}, {0}, {}, {c.port_in_use ? busy_port : 0, 0}, c.address);
    const int before = open_descriptors();
    UDPsocketRx(FLAG_INIT, rx.record());
    if (rx.record()->ptrPar != nullptr || open_descriptors() != before) std::_Exit(99);
  });
  EXPECT_EQ(child.exit_status, 1);
  EXPECT_EQ(child.out, "");
  std::string err = c.err;
  if (const auto at = err.find("PORT"); at != std::string::npos)
    err.replace(at, 4, std::to_string(busy_port));
  EXPECT_EQ(child.err, err);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, UDPsocketRxInit,
    ::testing::Values(
        BindFailure{"PortInUse", "127.0.0.1", true,
                    "UDPsocketRx: cannot bind to 127.0.0.1:PORT: Address already in use\n"},
        BindFailure{"HostNameIsNoAddress", "localhost", false,
                    "UDPsocketRx: local address (str) \"localhost\" is not a dotted IPv4 address\n"},
        BindFailure{"NotLocal", "192.0.2.1", false,
                    "UDPsocketRx: cannot bind to 192.0.2.1:0: Cannot assign requested address\n"},
        BindFailure{"Empty", "", false,
                    "UDPsocketRx: local address (str) \"\" is not a dotted IPv4 address\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
