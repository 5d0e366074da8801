// The board emulator seen from the host's side of its pseudo-terminal,
// without the blocks: what it records and answers, and that a host that does
// not read cannot stall it.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "ar2ino_emulator.hpp"

namespace {

using ar2ino_emulator::Emulator;
using Bytes = std::vector<std::uint8_t>;

class Host {
 public:
  explicit Host(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_NOCTTY)) {
    termios t{};
    tcgetattr(fd_, &t);
    cfmakeraw(&t);
    tcsetattr(fd_, TCSANOW, &t);
  }
  ~Host() { close(fd_); }
  // Writes without blocking for ever; false if the bytes could not all go
  // within ten seconds.
  bool send_within_time(const Bytes& b) const {
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    std::size_t sent = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (sent < b.size() && std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd_, POLLOUT, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      const ssize_t w = write(fd_, b.data() + sent, b.size() - sent);
      if (w > 0) sent += static_cast<std::size_t>(w);
    }
    return sent == b.size();
  }
  void send(const Bytes& b) const { ASSERT_EQ(write(fd_, b.data(), b.size()), static_cast<ssize_t>(b.size())); }
  // Up to n bytes, waiting at most `timeout_ms` for them.
  Bytes receive(std::size_t n, int timeout_ms = 10000) const {
    Bytes got;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (got.size() < n && std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      std::uint8_t buf[64];
      const ssize_t r = read(fd_, buf, std::min(sizeof buf, n - got.size()));
      if (r > 0) got.insert(got.end(), buf, buf + r);
    }
    return got;
  }

 private:
  int fd_;
};

TEST(Emulator, RecordsOutputsAndAnswersReadingsForTheSamePin) {
  Emulator emu;
  Host host(emu.path());
  emu.set_analog_input(14, 1023);
  emu.set_digital_input(7, true);
  emu.set_encoder_count(2, -300);
  host.send({0, 9, 1, 0, 2, 9, 0xFF, 0x07, 6, 5, 0x00, 0x08, 5, 13, 1, 0, 0, 2, 2, 0});
  ASSERT_TRUE(emu.wait_for_requests(5));
  EXPECT_EQ(emu.mode(9), 1);
  EXPECT_EQ(emu.pwm(9), 2047);
  EXPECT_EQ(emu.analog_output(5), 2048);
  EXPECT_EQ(emu.digital_output(13), 1);
  EXPECT_EQ(emu.mode(2), 2);
  EXPECT_EQ(emu.mode(5), ar2ino_emulator::kUnset);

  host.send({1, 14, 0, 0, 4, 7, 0, 0, 3, 2, 0, 0});
  EXPECT_EQ(host.receive(18), (Bytes{1, 14, 0xFF, 0x03, 0, 0, 4, 7, 1, 0, 0, 0,  //
                                     3, 2, 0xD4, 0xFE, 0xFF, 0xFF}));
  // A request is logged once its answer is on the line, so the host can read
  // the answer first.
  ASSERT_TRUE(emu.wait_for_requests(8));
  EXPECT_EQ(emu.requests().back(), (ar2ino_emulator::Request{3, 2, 0, 0}));
}

TEST(Emulator, AHostThatDoesNotReadCannotStallIt) {
  Emulator emu;
  Host host(emu.path());
  Bytes requests;
  // 240000 bytes of answers nobody reads: more than the terminal layer buffers.
  for (int k = 0; k < 40000; ++k) requests.insert(requests.end(), {1, 14, 0, 0});
  ASSERT_TRUE(host.send_within_time(requests));
  EXPECT_TRUE(emu.wait_for_requests(40000));
  host.send({5, 13, 1, 0});
  ASSERT_TRUE(emu.wait_for_requests(40001));
  EXPECT_EQ(emu.digital_output(13), 1);

  // What waits on the line is a bounded backlog of whole answers, and once
  // the host reads again, answers come as before.
  std::size_t backlog = 0;
  for (Bytes answer = host.receive(6, 200); answer.size() == 6; answer = host.receive(6, 200)) {
    ASSERT_EQ(answer, (Bytes{1, 14, 0, 0, 0, 0})) << "after " << backlog << " answers";
    ++backlog;
  }
  EXPECT_GT(backlog, 0u);
  EXPECT_LT(backlog, 2000u) << "the answers beyond the backlog were dropped";
  emu.set_analog_input(14, 1023);
  host.send({1, 14, 0, 0});
  EXPECT_EQ(host.receive(6), (Bytes{1, 14, 0xFF, 0x03, 0, 0}));
}

}  // namespace
