// TCPsocketTxRx in lock step with a server on loopback.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "blocks.h"
#include "block_under_test.hpp"
#include "child_process.hpp"
#include "fake_services.hpp"
#include "loopback.hpp"
#include "protocol_checks.hpp"

namespace {

using namespace orvel_test;

constexpr double kUntouched = -7.25;

struct TxRxBlock {
  TxRxBlock(int nin, int nout, int port)
      : b(std::vector<double>(static_cast<std::size_t>(nin), 0.0),
          std::vector<double>(static_cast<std::size_t>(nout), kUntouched), {}, {port, 0},
          "127.0.0.1") {}
  ~TxRxBlock() {
    if (b.record()->ptrPar != nullptr) TCPsocketTxRx(FLAG_END, b.record());
  }
  void init() { TCPsocketTxRx(FLAG_INIT, b.record()); }
  void step(const std::vector<double>& inputs) {
    for (std::size_t i = 0; i < inputs.size(); ++i) b.input(static_cast<int>(i)) = inputs[i];
    TCPsocketTxRx(FLAG_OUTPUT, b.record());
  }
  std::vector<double> outputs() {
    std::vector<double> v;
    for (int j = 0; j < b.record()->nout; ++j) v.push_back(b.output(j));
    return v;
  }
  int fd() { return b.int_par(1); }
  BlockUnderTest b;
};

TEST(TCPsocketTxRx, IgnoresFlagsThatNameNoPhase) {
  TxRxBlock t(1, 1, 0);
  expect_flags_ignored(TCPsocketTxRx, t.b, {0, 5, -1, FLAG_UPDATE});
}

TEST(TCPsocketTxRx, EachStepSendsAFrameAndAppliesTheReply) {
  Listener server;
  TxRxBlock t(2, 3, server.port());
  t.init();
  Fd peer = server.accept();
  // Replies may already wait on the socket: the block reads one per step.
  send_values(peer.get(), {1, 2, 3, 4, 5, 6});
  t.step({0.5, -0.5});
  EXPECT_EQ(t.outputs(), (std::vector<double>{1, 2, 3}));
  t.step({7, 8});
  EXPECT_EQ(t.outputs(), (std::vector<double>{4, 5, 6}));
  EXPECT_EQ(receive_values(peer.get(), 4), (std::vector<double>{0.5, -0.5, 7, 8}));
  EXPECT_EQ(bytes_unread(t.fd()), 0);
}

TEST(TCPsocketTxRx, ReplyInTwoPartsIsAwaitedAndAppliedWhole) {
  Listener server;
  TxRxBlock t(1, 2, server.port());
  t.init();
  Fd peer = server.accept();
  std::thread replier([&] {
    EXPECT_EQ(receive_values(peer.get(), 1), std::vector<double>{3});
    const double reply[2] = {-1.5, 2.75};
    const auto* bytes = reinterpret_cast<const char*>(reply);
    send_bytes(peer.get(), bytes, 5);
    // The block has read the first part and waits for the rest.
    EXPECT_TRUE(wait_until([&] {
      return bytes_unacknowledged(peer.get()) == 0 && bytes_unread(t.fd()) == 0;
    }));
    send_bytes(peer.get(), bytes + 5, sizeof reply - 5);
  });
  t.step({3});
  replier.join();
  EXPECT_EQ(t.outputs(), (std::vector<double>{-1.5, 2.75}));
}

TEST(TCPsocketTxRx, WithoutOutputsItSendsAndNeverReads) {
  Listener server;
  TxRxBlock t(1, 0, server.port());
  t.init();
  Fd peer = server.accept();
  send_values(peer.get(), {99});
  ASSERT_TRUE(wait_until([&] { return bytes_unread(t.fd()) == 8; }));
  t.step({1});
  t.step({2});
  EXPECT_EQ(receive_values(peer.get(), 2), (std::vector<double>{1, 2}));
  EXPECT_EQ(bytes_unread(t.fd()), 8);
}

// A broken reply frame is never applied, and the block says so once.
TEST(TCPsocketTxRx, PeerClosingMidFrameLeavesTheOutputsHeld) {
  Listener server;
  TxRxBlock t(1, 2, server.port());
  t.init();
  Fd peer = server.accept();
  send_values(peer.get(), {5, 6});
  t.step({1});
  ASSERT_EQ(t.outputs(), (std::vector<double>{5, 6}));
  const double half = 8;
  send_bytes(peer.get(), &half, sizeof half);
  peer.reset();
  testing::internal::CaptureStderr();
  t.step({2});
  t.step({3});
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "TCPsocketTxRx: connection lost before a whole reply frame, outputs hold\n");
  EXPECT_EQ(t.outputs(), (std::vector<double>{5, 6}));
}

// A send that fails with EPIPE comes back to the block instead of ending the
// process through SIGPIPE.
TEST(TCPsocketTxRx, FailedSendDoesNotRaiseSigpipe) {
  auto child = run_in_child([] {
    Listener server;
    TxRxBlock t(1, 1, server.port());
    t.init();
    Fd peer = server.accept();
    send_values(peer.get(), {4.5});
    shutdown(t.fd(), SHUT_WR);  // every send from now on fails with EPIPE
    t.step({1});
    _exit(t.outputs() == std::vector<double>{4.5} ? 0 : 3);
  });
  EXPECT_EQ(child.term_signal, 0);
  EXPECT_EQ(child.exit_status, 0);
}

// Formerly a server that accepted and never answered held the step in a
// blocking read for ever, so that Ctrl-C could not end the run.
TEST(TCPsocketTxRx, AServerThatNeverAnswersCannotHoldAStopRequest) {
  Listener server;
  TxRxBlock t(1, 2, server.port());
  t.init();
  Fd peer = server.accept();
  orvel_test::clear_stop_requests();
  std::thread stopper([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    orvel_stop_run(0, nullptr);  // what Ctrl-C does through the main program
  });
  testing::internal::CaptureStderr();
  t.step({1});
  const std::string err = testing::internal::GetCapturedStderr();
  stopper.join();
  EXPECT_EQ(err, "TCPsocketTxRx 127.0.0.1:" + std::to_string(server.port()) +
                     ": no reply from the server when the run was stopped, outputs hold\n");
  EXPECT_EQ(t.outputs(), (std::vector<double>{kUntouched, kUntouched}));
  // A reply arriving late must not be taken for the next step's.
  send_values(peer.get(), {3, 4});
  t.step({2});
  EXPECT_EQ(t.outputs(), (std::vector<double>{kUntouched, kUntouched}));
  orvel_test::clear_stop_requests();
}

}  // namespace
