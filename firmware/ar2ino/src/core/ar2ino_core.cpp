/*
 * Host bytes enter through Firmware::receive, which fills a 4-byte buffer and runs execute on the
 * fourth. Execute decodes the request, drops it when the board lacks the pin, and otherwise makes
 * at most one board operation; the three read commands also send a 6-byte answer. Quadrature works
 * apart from that path: reset sets the starting state, then sample compares each new channel pair
 * with the stored one and adjusts the count.
 */
#include "ar2ino_core.h"

namespace ar2ino {

namespace {

uint16_t output_level(int16_t value) {
  if (value < 0) return 0;
  if (value > kOutputFullScale) return kOutputFullScale;
  return static_cast<uint16_t>(value);
}

// Step for each (previous state, new state) pair, states being (A << 1) | B
// along the Gray sequence 00, 01, 11, 10 forward.
const int8_t kQuadratureStep[16] = {0, 1, -1, 0, -1, 0, 0, 1, 1, 0, 0, -1, 0, -1, 1, 0};

}  // namespace

void Firmware::receive(uint8_t byte) {
  request_[filled_++] = byte;
  if (filled_ < kRequestSize) return;
  filled_ = 0;
  execute();
}

void Firmware::execute() {
  const uint8_t command = request_[0];
  const uint8_t pin = request_[1];
  const int16_t value = request_value(request_);
  if (!board_.has_pin(pin)) return;
  switch (command) {
    case kSetMode:
      if (value == kModeInput || value == kModeOutput || value == kModeEncoder)
        board_.set_mode(pin, static_cast<PinMode>(value));
      break;
    case kReadAnalog:
      answer(command, pin, board_.read_analog(pin));
      break;
    case kWritePwm:
      board_.write_pwm(pin, output_level(value));
      break;
    case kReadEncoder:
      answer(command, pin, board_.read_encoder(pin));
      break;
    case kReadDigital:
      answer(command, pin, board_.read_digital(pin) ? 1 : 0);
      break;
    case kWriteDigital:
      board_.write_digital(pin, value != 0);
      break;
    case kWriteAnalog:
      board_.write_analog(pin, output_level(value));
      break;
    default:  // unknown commands are ignored, the next request may be fine
      break;
  }
}

void Firmware::answer(uint8_t command, uint8_t pin, int32_t value) {
  uint8_t frame[kAnswerSize];
  encode_answer(frame, command, pin, value);
  board_.send(frame, kAnswerSize);
}

void Quadrature::reset(bool a, bool b, int32_t count) {
  state_ = static_cast<uint8_t>((a ? 2 : 0) | (b ? 1 : 0));
  count_ = static_cast<uint32_t>(count);
}

void Quadrature::sample(bool a, bool b) {
  const uint8_t now = static_cast<uint8_t>((a ? 2 : 0) | (b ? 1 : 0));
  // The old pair gives index bits 3-2 and the new pair bits 1-0: 01 to 11 is (1 << 2) | 3 = 7, a
  // step of 1. A step of -1 converts to 0xFFFFFFFF, so the unsigned sum goes down by one.
  count_ += static_cast<uint32_t>(static_cast<int32_t>(kQuadratureStep[(state_ << 2) | now]));
  state_ = now;
}

}  // namespace ar2ino
