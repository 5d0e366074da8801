// TCPsocketAsync against servers on loopback that the tests run themselves.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "async_client.hpp"
#include "child_process.hpp"
#include "fake_services.hpp"
#include "loopback.hpp"
#include "protocol_checks.hpp"
#include "thread_count.hpp"

namespace {

using namespace orvel_test;

std::vector<double> as_values(const std::string& bytes) {
  std::vector<double> v(bytes.size() / sizeof(double));
  std::memcpy(v.data(), bytes.data(), v.size() * sizeof(double));
  return v;
}

// The reader has taken every byte the server sent: they left the server
// (acknowledged) and nothing waits on the block's socket.
bool reader_took_everything(int server_fd, int client_fd) {
  return bytes_unacknowledged(server_fd) == 0 && bytes_unread(client_fd) == 0;
}

TEST(TCPsocketAsync, IgnoresFlagsThatNameNoPhase) {
  AsyncBlock a({.nin = 1, .nout = 1});
  expect_flags_ignored(TCPsocketAsync, a.block(), {0, 5, -1, FLAG_UPDATE});
}

struct CapacityCase {
  int requested;
  uint32_t capacity;
};
class QueueCapacity : public ::testing::TestWithParam<CapacityCase> {};

TEST_P(QueueCapacity, IsTheNextPowerOfTwo) {
  Listener server;
  AsyncBlock a({.nin = 1, .port = server.port(), .queue_length = GetParam().requested});
  a.init();
  EXPECT_EQ(a.state().dqf.locmask + 1, GetParam().capacity);
  EXPECT_EQ(a.state().dqf.locin, 0u);
  EXPECT_EQ(a.state().dqf.lostcount, 0u);
}
INSTANTIATE_TEST_SUITE_P(Cases, QueueCapacity,
                         ::testing::Values(CapacityCase{0, 128}, CapacityCase{100, 128},
                                           CapacityCase{128, 128}, CapacityCase{129, 256},
                                           CapacityCase{1, 1}, CapacityCase{2, 2},
                                           CapacityCase{3, 4}),
                         [](const auto& info) {
                           return "Requested" + std::to_string(info.param.requested);
                         });

TEST(TCPsocketAsync, SendsOneFrameOfInputsPerStepInPortOrder) {
  Listener server;
  AsyncBlock a({.nin = 3, .port = server.port()});
  a.init();
  Fd peer = server.accept();
  a.step({1.5, -2, 1e300});
  a.step({4, 5, 6});
  EXPECT_EQ(receive_values(peer.get(), 6), (std::vector<double>{1.5, -2, 1e300, 4, 5, 6}));
  a.end();
  EXPECT_EQ(receive_until_closed(peer.get()), "");  // closed after the frames, nothing else
}

// Capacity 4 and frames of 3: from the second frame on, every frame lies
// across the end of the storage and goes out in two runs.
TEST(TCPsocketAsync, QueueThatWrapsIsSentInOrder) {
  Listener server;
  AsyncBlock a({.nin = 3, .port = server.port(), .queue_length = 4});
  a.init();
  Fd peer = server.accept();
  std::vector<double> expected;
  for (int frame = 0; frame < 12; ++frame) {
    const std::vector<double> values{frame * 10.0, frame * 10.0 + 1, frame * 10.0 + 2};
    // The next frame fits only once the previous one has been taken.
    ASSERT_TRUE(wait_until([&] { return a.sent_values() == a.state().dqf.locin; }));
    a.step(values);
    expected.insert(expected.end(), values.begin(), values.end());
  }
  EXPECT_EQ(receive_values(peer.get(), expected.size()), expected);
  EXPECT_EQ(a.state().dqf.lostcount, 0u);
}

// Formerly a step that dropped its frame returned before it looked at the
// received data, so the outputs froze while the server sent on, and a frame
// that could never fit was dropped without a word.
TEST(TCPsocketAsync, CapacityBelowTheFrameDropsEveryFrameSaysSoOnceAndStillApplies) {
  Listener server;
  AsyncBlock a({.nin = 3, .nout = 1, .port = server.port(), .queue_length = 2});
  testing::internal::CaptureStderr();
  a.init();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "TCPsocketAsync: a frame of 3 values never fits the send queue of 2 values; no frame "
            "is sent (raise the queue length, second integer parameter)\n");
  Fd peer = server.accept();
  send_values(peer.get(), {42});
  ASSERT_TRUE(wait_until([&] { return a.fresh_frame_starts_with(42); }));
  for (int k = 1; k <= 5; ++k) {
    a.step({1, 2, 3});
    EXPECT_EQ(a.state().dqf.lostcount, static_cast<uint32_t>(k));
  }
  EXPECT_EQ(a.outputs(), std::vector<double>{42});
  send_values(peer.get(), {43});
  testing::internal::CaptureStderr();
  ASSERT_TRUE(wait_until([&] {
    a.step({1, 2, 3});
    return a.outputs() == std::vector<double>{43};
  }));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // said once, at the start
  a.end();
  EXPECT_EQ(receive_until_closed(peer.get()), "");
}

struct DecimationCase {
  int period;
  std::vector<double> sent_calls;  // calls (numbered from 1) that sent a frame
};
class Decimation : public ::testing::TestWithParam<DecimationCase> {};

TEST_P(Decimation, WorksOnEveryNthCall) {
  Listener server;
  AsyncBlock a({.nin = 1, .port = server.port(), .decimation = GetParam().period});
  a.init();
  Fd peer = server.accept();
  for (int call = 1; call <= 12; ++call) a.step({static_cast<double>(call)});
  EXPECT_EQ(a.block().int_par(4), GetParam().period > 1 ? 12 % GetParam().period : 0);
  a.end();
  EXPECT_EQ(as_values(receive_until_closed(peer.get())), GetParam().sent_calls);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, Decimation,
    ::testing::Values(DecimationCase{5, {5, 10}},
                      DecimationCase{1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
                      DecimationCase{0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
                      DecimationCase{-3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}),
    [](const auto& info) {
      const int p = info.param.period;
      return "Period" + (p < 0 ? "Minus" + std::to_string(-p) : std::to_string(p));
    });

TEST(TCPsocketAsync, FrameSplitAcrossReadsIsAppliedWhenComplete) {
  Listener server;
  AsyncBlock a({.nin = 0, .nout = 2, .port = server.port()});
  a.init();
  Fd peer = server.accept();
  a.step();
  EXPECT_EQ(a.outputs(), (std::vector<double>{kUntouched, kUntouched}));  // nothing received yet

  const double frame[2] = {3.25, -8};
  const auto* bytes = reinterpret_cast<const char*>(frame);
  send_bytes(peer.get(), bytes, 11);
  ASSERT_TRUE(wait_until([&] { return reader_took_everything(peer.get(), a.state().sockfd); }));
  a.step();
  EXPECT_EQ(a.outputs(), (std::vector<double>{kUntouched, kUntouched}));  // half a frame: held

  send_bytes(peer.get(), bytes + 11, sizeof frame - 11);
  ASSERT_TRUE(wait_until([&] {
    a.step();
    return a.outputs() == std::vector<double>{3.25, -8};
  }));
}

// The reader waits where end's stop request wakes it, also in the middle of
// a frame, and is joined: no thread of the block outlives its end.
TEST(TCPsocketAsync, EndJoinsTheReaderWaitingInsideAFrame) {
  Listener server;
  const int before = orvel_test::threads_of_this_process();
  AsyncBlock a({.nin = 0, .nout = 2, .port = server.port()});
  a.init();
  Fd peer = server.accept();
  EXPECT_EQ(orvel_test::threads_of_this_process(), before + 1);
  const double frame[2] = {1.5, 2.5};
  send_bytes(peer.get(), reinterpret_cast<const char*>(frame), 5);
  ASSERT_TRUE(wait_until([&] { return reader_took_everything(peer.get(), a.state().sockfd); }));
  a.end();
  EXPECT_EQ(orvel_test::threads_of_this_process(), before);
}

TEST(TCPsocketAsync, OfTwoFramesBetweenStepsOnlyTheNewerIsApplied) {
  Listener server;
  AsyncBlock a({.nin = 0, .nout = 2, .port = server.port()});
  a.init();
  Fd peer = server.accept();
  send_values(peer.get(), {1, 2, 3, 4});
  ASSERT_TRUE(wait_until([&] { return a.fresh_frame_starts_with(3); }));
  a.step();
  EXPECT_EQ(a.outputs(), (std::vector<double>{3, 4}));
  a.step();  // no new frame: the outputs stay
  EXPECT_EQ(a.outputs(), (std::vector<double>{3, 4}));

  send_values(peer.get(), {5, 6});
  ASSERT_TRUE(wait_until([&] {
    a.step();
    return a.outputs() == std::vector<double>{5, 6};
  }));
}

// The last, incomplete frame is never applied: the outputs hold the last
// complete one.
TEST(TCPsocketAsync, PeerThatClosesStopsTheReaderAndTheOutputsHold) {
  Listener server;
  AsyncBlock a({.nin = 0, .nout = 2, .port = server.port()});
  a.init();
  Fd peer = server.accept();
  testing::internal::CaptureStdout();
  const double frames[4] = {10, 20, 30, 40};
  send_bytes(peer.get(), frames, sizeof(double) * 3);  // one frame and a half
  peer.reset();
  ASSERT_TRUE(wait_until([&] { return a.reader_stopped(); }));
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: TCP read failed\n");
  a.step();
  EXPECT_EQ(a.outputs(), (std::vector<double>{10, 20}));
  a.step();
  EXPECT_EQ(a.outputs(), (std::vector<double>{10, 20}));
  a.end();
}

// A write on a closed connection comes back as a failed write, not SIGPIPE.
TEST(TCPsocketAsync, PeerThatClosesStopsTheSenderWithAMessage) {
  Listener server;
  AsyncBlock a({.nin = 2, .port = server.port(), .queue_length = 8});
  a.init();
  Fd peer = server.accept();
  peer.reset();
  testing::internal::CaptureStderr();
  ASSERT_TRUE(wait_until([&] {
    a.step({1, 2});
    return a.sender_stopped();
  }));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(err == "ERROR: TCP Send failed: 32\n" || err == "ERROR: TCP Send failed: 104\n") << err;
  // Frames queue up until the queue is full; from then on each one is lost.
  while (tcp_dqf_free(&a.state()) >= 2) a.step({1, 2});
  const uint32_t lost = a.state().dqf.lostcount;
  a.step({1, 2});
  a.step({1, 2});
  EXPECT_EQ(a.state().dqf.lostcount, lost + 2);
  a.end();
}

// The sender waits on a write that can never finish: once end has asked it
// to stop it gives up after the server took nothing for two seconds, and end
// joins it (no thread is left, none is cancelled), with queued data never
// written.
TEST(TCPsocketAsync, EndReturnsWhenTheServerStoppedReading) {
  Listener server(4096);
  constexpr int kFrame = 256;
  AsyncBlock a({.nin = kFrame, .port = server.port(), .queue_length = 1 << 16});
  const int threads = orvel_test::threads_of_this_process();
  a.init();
  Fd peer = server.accept();
  // Small kernel buffers on both sides, so the queue holds far more than
  // the connection can take while nobody reads.
  const int small = 4096;
  setsockopt(a.state().sockfd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  int snd = 0, rcv = 0;
  socklen_t len = sizeof snd;
  getsockopt(a.state().sockfd, SOL_SOCKET, SO_SNDBUF, &snd, &len);
  getsockopt(peer.get(), SOL_SOCKET, SO_RCVBUF, &rcv, &len);
  const std::size_t kernel_room = 4 * static_cast<std::size_t>(snd + rcv) + 65536;
  ASSERT_GT((a.state().dqf.locmask + 1 - kFrame) * sizeof(double), kernel_room);

  std::vector<double> frame(kFrame, 1.0);
  while (a.state().dqf.lostcount == 0) a.step(frame);  // until the queue is full
  const std::size_t queued_bytes = std::size_t{a.state().dqf.locin} * sizeof(double);
  testing::internal::CaptureStderr();
  a.end();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "TCPsocketAsync: the server took nothing for 2000 ms after the stop; the values still "
            "queued are not sent\n");
  EXPECT_EQ(orvel_test::threads_of_this_process(), threads);
  EXPECT_LT(receive_until_closed(peer.get()).size(), queued_bytes);
}

// A server that reads again while end waits: everything queued goes out
// before the connection is closed.
TEST(TCPsocketAsync, EndFlushesTheQueueBeforeClosing) {
  Listener server(4096);
  constexpr int kFrame = 64;
  AsyncBlock a({.nin = kFrame, .port = server.port(), .queue_length = 1 << 14});
  a.init();
  Fd peer = server.accept();
  const int small = 4096;
  setsockopt(a.state().sockfd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  std::vector<double> frame(kFrame);
  for (int k = 0; a.state().dqf.lostcount == 0; ++k) {
    frame[0] = k;
    a.step(frame);
  }
  const uint32_t queued_frames = a.state().dqf.locin / kFrame;
  std::thread ending([&] { a.end(); });
  const auto sent = as_values(receive_until_closed(peer.get()));
  ending.join();
  ASSERT_EQ(sent.size(), std::size_t{queued_frames} * kFrame);
  for (uint32_t k = 0; k < queued_frames; ++k) ASSERT_EQ(sent[k * kFrame], k) << "frame " << k;
}

TEST(TCPsocketAsync, NoInputsAndNoOutputsConnectsWithoutThreads) {
  Listener server;
  AsyncBlock a({.nin = 0, .nout = 0, .port = server.port()});
  a.init();
  Fd peer = server.accept();
  ASSERT_TRUE(peer);
  EXPECT_EQ(a.state().send_thrd_started, 0);
  EXPECT_EQ(a.state().rcv_thrd_started, 0);
  EXPECT_EQ(a.state().buff, nullptr);
  EXPECT_EQ(a.state().rxbuff[0], nullptr);
  a.step();
  a.end();
  EXPECT_EQ(receive_until_closed(peer.get()), "");
}

bool process_may_use_fifo(int priority) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED);
  pthread_attr_setschedpolicy(&attr, SCHED_FIFO);
  sched_param p{};
  p.sched_priority = priority;
  pthread_attr_setschedparam(&attr, &p);
  pthread_t t;
  const int rc = pthread_create(&t, &attr, [](void*) -> void* { return nullptr; }, nullptr);
  pthread_attr_destroy(&attr);
  if (rc == 0) pthread_join(t, nullptr);
  return rc == 0;
}

// Only the sender asks for real-time scheduling; the reader never does.
TEST(TCPsocketAsync, PriorityForComSchedulesTheSenderOnly) {
  Listener server;
  set_priority_for_com(30);
  AsyncBlock a({.nin = 1, .nout = 1, .port = server.port()});
  testing::internal::CaptureStderr();
  a.init();
  const std::string err = testing::internal::GetCapturedStderr();
  set_priority_for_com(0);
  int policy = -1;
  sched_param p{};
  pthread_getschedparam(a.state().send_thrd, &policy, &p);
  if (process_may_use_fifo(30)) {
    EXPECT_EQ(policy, SCHED_FIFO);
    EXPECT_EQ(p.sched_priority, 30);
    EXPECT_EQ(err, "");
  } else {
    EXPECT_EQ(policy, SCHED_OTHER);
    EXPECT_NE(err, "");
  }
  pthread_getschedparam(a.state().rcv_thrd, &policy, &p);
  EXPECT_EQ(policy, SCHED_OTHER);

  Fd peer = server.accept();
  a.step({9});
  EXPECT_EQ(receive_values(peer.get(), 1), std::vector<double>{9});
}

// A process without the right to real-time scheduling still gets a working
// sender, started with default attributes.
TEST(TCPsocketAsync, SenderFallsBackToDefaultSchedulingWithoutPermission) {
  Listener server;
  auto child = run_in_child([&] {
    if (geteuid() == 0) {
      const rlimit none{0, 0};
      setrlimit(RLIMIT_RTPRIO, &none);
      if (setuid(65534) != 0) _exit(90);
    }
    if (process_may_use_fifo(30)) _exit(91);
    set_priority_for_com(30);
    AsyncBlock a({.nin = 1, .port = server.port()});
    a.init();
    int policy = -1;
    sched_param p{};
    pthread_getschedparam(a.state().send_thrd, &policy, &p);
    if (policy != SCHED_OTHER) _exit(92);
    a.step({77});
    a.end();
  });
  // A user whose limits allow real-time scheduling cannot give that right up.
  if (child.exit_status == 91) GTEST_SKIP() << "this user may always use real-time scheduling";
  Fd peer = server.accept();
  EXPECT_EQ(as_values(receive_until_closed(peer.get())), std::vector<double>{77});
  EXPECT_EQ(child.exit_status, 0) << child.err;
  EXPECT_EQ(child.err,
            "TCPsocketAsync: real-time priority 30 refused (error 1), sender thread runs with "
            "default scheduling\n");
}

// Threads that cannot be created at all: the block runs on without them and
// end neither wakes, cancels nor joins them.
TEST(TCPsocketAsync, WorkersThatCannotStartAreNeverJoined) {
  auto child = run_in_child([] {
    if (geteuid() == 0 && setuid(65534) != 0) _exit(90);
    const rlimit none{0, 0};
    setrlimit(RLIMIT_NPROC, &none);
    Listener server;
    AsyncBlock a({.nin = 1, .nout = 1, .port = server.port(), .queue_length = 2});
    a.init();
    if (a.state().send_thrd_started || a.state().rcv_thrd_started) _exit(91);
    for (int k = 0; k < 3; ++k) a.step({1});
    if (a.state().dqf.lostcount != 1) _exit(92);  // two frames fill the queue
    a.end();
    _exit(0);
  });
  EXPECT_EQ(child.exit_status, 0);
  EXPECT_EQ(child.err,
            "TCPsocketAsync: sender thread not started (error 11)\n"
            "TCPsocketAsync: reader thread not started (error 11)\n");
}

TEST(TCPsocketAsync, HostFromEnvironmentVariable) {
  Listener server;
  setenv("ORVEL_TEST_ASYNC_HOST", "127.0.0.1", 1);
  AsyncBlock a({.nin = 1, .port = server.port(), .host = "$ORVEL_TEST_ASYNC_HOST"});
  a.init();
  Fd peer = server.accept();
  a.step({2.5});
  EXPECT_EQ(receive_values(peer.get(), 1), std::vector<double>{2.5});
}

}  // namespace
