// The board firmware's protocol core, byte for byte, on a board that records
// every pin operation.
#include "ar2ino_core.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Stands in for the hardware: each pin operation is appended to calls as text, in order, so a test
// can compare the whole sequence at once. Reads are logged too and return the preset analog,
// encoder and digital values.
class RecordingBoard : public ar2ino::Board {
 public:
  std::vector<std::string> calls;
  Bytes sent;
  std::int32_t analog = 0, encoder = 0;
  bool digital = false;

  // Pins 0 to 19 exist. The query is not logged, so a request for a missing pin leaves calls
  // empty.
  bool has_pin(std::uint8_t pin) override { return pin < 20; }
  void set_mode(std::uint8_t pin, ar2ino::PinMode mode) override {
    calls.push_back("mode " + std::to_string(pin) + " " + std::to_string(mode));
  }
  void write_pwm(std::uint8_t pin, std::uint16_t duty) override {
    calls.push_back("pwm " + std::to_string(pin) + " " + std::to_string(duty));
  }
  void write_analog(std::uint8_t pin, std::uint16_t value) override {
    calls.push_back("analog " + std::to_string(pin) + " " + std::to_string(value));
  }
  // The level is logged as 0 or 1, since to_string promotes bool to int.
  void write_digital(std::uint8_t pin, bool level) override {
    calls.push_back("digital " + std::to_string(pin) + " " + std::to_string(level));
  }
  std::int32_t read_analog(std::uint8_t pin) override {
    calls.push_back("read analog " + std::to_string(pin));
    return analog;
  }
  bool read_digital(std::uint8_t pin) override {
    calls.push_back("read digital " + std::to_string(pin));
    return digital;
  }
  std::int32_t read_encoder(std::uint8_t pin) override {
    calls.push_back("read encoder " + std::to_string(pin));
    return encoder;
  }
  // Appends a copy, so several answers run together in sent in the order they were given.
  void send(const std::uint8_t* bytes, std::uint8_t n) override {
    sent.insert(sent.end(), bytes, bytes + n);
  }
};

struct RequestCase {
  const char* name;
  Bytes request;
  std::vector<std::string> calls;
  Bytes answer;
};
void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }

class Request : public ::testing::TestWithParam<RequestCase> {};

// The preset values make byte order and sign visible: 512 is 0x0200 and goes out as 00 02 00 00,
// while -2 goes out as FE FF FF FF.
TEST_P(Request, DrivesTheBoardAndAnswersByteForByte) {
  const auto& c = GetParam();
  RecordingBoard board;
  board.analog = 512;
  board.encoder = -2;
  board.digital = true;
  ar2ino::Firmware fw(board);
  for (auto byte : c.request) fw.receive(byte);
  EXPECT_EQ(board.calls, c.calls);
  EXPECT_EQ(board.sent, c.answer);
  // Ignored requests must be consumed as well; a leftover byte would shift the start of the next
  // request.
  EXPECT_EQ(fw.pending(), 0);
}
// A request is command, pin, then a 16-bit value with the low byte first; an answer repeats
// command and pin and adds 32 bits, low byte first. The PWM value is signed and clipped to
// 0..4095: 00 10 is 4096 and becomes 4095, FF FF is -1 and becomes 0. Both value bytes count, so
// 01 01 is mode 257 and is ignored, and 00 01 is 256 and sets a digital pin high. Pin 20 is the
// first one the board lacks.
INSTANTIATE_TEST_SUITE_P(
    Commands, Request,
    ::testing::Values(
        RequestCase{"mode_output", {0, 9, 1, 0}, {"mode 9 1"}, {}},
        RequestCase{"mode_input", {0, 3, 0, 0}, {"mode 3 0"}, {}},
        RequestCase{"mode_encoder", {0, 2, 2, 0}, {"mode 2 2"}, {}},
        RequestCase{"mode_unknown_ignored", {0, 2, 3, 0}, {}, {}},
        RequestCase{"mode_high_byte_counts", {0, 2, 1, 1}, {}, {}},
        RequestCase{"analog_reading", {1, 14, 0, 0}, {"read analog 14"}, {1, 14, 0x00, 0x02, 0, 0}},
        RequestCase{"pwm_half", {2, 9, 0xFF, 0x07}, {"pwm 9 2047"}, {}},
        RequestCase{"pwm_full", {2, 9, 0xFF, 0x0F}, {"pwm 9 4095"}, {}},
        RequestCase{"pwm_above_full_scale", {2, 9, 0x00, 0x10}, {"pwm 9 4095"}, {}},
        RequestCase{"pwm_negative_is_off", {2, 9, 0xFF, 0xFF}, {"pwm 9 0"}, {}},
        RequestCase{"encoder_negative_count",
                    {3, 2, 0, 0},
                    {"read encoder 2"},
                    {3, 2, 0xFE, 0xFF, 0xFF, 0xFF}},
        RequestCase{"digital_reading", {4, 7, 0, 0}, {"read digital 7"}, {4, 7, 1, 0, 0, 0}},
        RequestCase{"digital_high", {5, 13, 1, 0}, {"digital 13 1"}, {}},
        RequestCase{"digital_low", {5, 13, 0, 0}, {"digital 13 0"}, {}},
        RequestCase{"digital_any_non_zero_is_high", {5, 13, 0, 1}, {"digital 13 1"}, {}},
        RequestCase{"analog_output", {6, 5, 0x00, 0x08}, {"analog 5 2048"}, {}},
        RequestCase{"unknown_command_ignored", {7, 1, 0, 0}, {}, {}},
        RequestCase{"pin_not_on_board_ignored", {1, 20, 0, 0}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RequestStream, BytesMaySplitAnywhereAndRequestsFollowBackToBack) {
  RecordingBoard board;
  board.digital = true;
  ar2ino::Firmware fw(board);
  const Bytes stream = {5, 13, 1, 0, 4, 7, 0, 0, 2, 9, 0x34, 0x02};
  for (std::size_t k = 0; k < stream.size(); ++k) {
    fw.receive(stream[k]);
    // Runs 1, 2, 3, 0 for each request: the fourth byte completes it and empties the buffer at
    // once.
    EXPECT_EQ(fw.pending(), (k + 1) % 4);
  }
  // The last value is 0x0234 = 564.
  EXPECT_EQ(board.calls, (std::vector<std::string>{"digital 13 1", "read digital 7", "pwm 9 564"}));
  EXPECT_EQ(board.sent, (Bytes{4, 7, 1, 0, 0, 0}));
}

// If the two early bytes were kept, 6, 5, 5, 13 would form an analog write of 0x0D05 = 3333 to pin
// 5, and the requests after it would be read out of step.
TEST(RequestStream, APauseDropsAPartialRequest) {
  RecordingBoard board;
  ar2ino::Firmware fw(board);
  fw.receive(6);
  fw.receive(5);
  fw.line_idle();
  for (auto byte : {5, 13, 1, 0}) fw.receive(static_cast<std::uint8_t>(byte));
  EXPECT_EQ(board.calls, (std::vector<std::string>{"digital 13 1"}));
  fw.line_idle();  // between requests it changes nothing
  for (auto byte : {5, 13, 0, 0}) fw.receive(static_cast<std::uint8_t>(byte));
  EXPECT_EQ(board.calls, (std::vector<std::string>{"digital 13 1", "digital 13 0"}));
}

struct QuadratureCase {
  const char* name;
  // The count set by reset, which the samples then move up or down.
  std::int32_t start;
  std::vector<std::pair<bool, bool>> samples;  // (A, B) after a reset at A = B = 0
  std::int32_t count;
};
void PrintTo(const QuadratureCase& c, std::ostream* os) { *os << c.name; }
class QuadratureCount : public ::testing::TestWithParam<QuadratureCase> {};

TEST_P(QuadratureCount, CountsEveryEdgeWithItsDirection) {
  const auto& c = GetParam();
  ar2ino::Quadrature q;
  // Reset also sets the levels that the first sample is compared with, here A = B = 0.
  q.reset(false, false, c.start);
  for (auto [a, b] : c.samples) q.sample(a, b);
  EXPECT_EQ(q.count(), c.count);
}
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
// Forward is (A, B) = 00, 01, 11, 10, 00, one count per edge and so four per cycle.
// "forward_then_back" goes 10, 11, 12, 11. When both levels change at once the direction cannot be
// told, so nothing is counted. The last case needs the count to wrap from the largest to the
// smallest value, which plain signed addition does not guarantee in C++.
INSTANTIATE_TEST_SUITE_P(
    Sequences, QuadratureCount,
    ::testing::Values(QuadratureCase{"forward_cycle", 0, {{0, 1}, {1, 1}, {1, 0}, {0, 0}}, 4},
                      QuadratureCase{"reverse_cycle", 0, {{1, 0}, {1, 1}, {0, 1}, {0, 0}}, -4},
                      QuadratureCase{"forward_then_back", 10, {{0, 1}, {1, 1}, {0, 1}}, 11},
                      QuadratureCase{
                          "repeated_state_counts_nothing", 0, {{0, 0}, {0, 1}, {0, 1}, {0, 1}}, 1},
                      QuadratureCase{"jump_over_two_states_ignored", 0, {{1, 1}, {0, 0}}, 0},
                      QuadratureCase{"wraps_past_the_largest_count",
                                     kMax,
                                     {{0, 1}},
                                     std::numeric_limits<std::int32_t>::min()}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
