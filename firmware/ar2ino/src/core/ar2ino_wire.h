// The wire protocol between the host and the I/O board, defined once for
// the host's blocks, the firmware core and the board emulator. Requests of
// 4 bytes from the host {command, pin, value low byte, value high byte};
// answers of 6 bytes {command, pin, 32-bit value little-endian}. Lives in
// the sketch's tree so that the sketch builds on its own; C++11 without the
// standard library, for the AVR compiler. Functions have internal linkage:
// a program that includes this never exports them.
#ifndef AR2INO_WIRE_H
#define AR2INO_WIRE_H

#include <stdint.h>

namespace ar2ino {

enum Command {
  kSetMode = 0,
  kReadAnalog = 1,
  kWritePwm = 2,
  kReadEncoder = 3,
  kReadDigital = 4,
  kWriteDigital = 5,
  kWriteAnalog = 6
};

// Values of a set-mode request.
enum PinMode { kModeInput = 0, kModeOutput = 1, kModeEncoder = 2 };

const uint8_t kRequestSize = 4;
const uint8_t kAnswerSize = 6;
const int kPinCount = 127;              // pins 0 ... 126
const int16_t kOutputFullScale = 4095;  // PWM duty and analog output range 0 ... 4095
const int32_t kAnalogFullScale = 1023;  // analog readings 0 ... 1023 (10 bits)

static inline void encode_request(uint8_t* frame, uint8_t command, uint8_t pin, int16_t value) {
  const uint16_t v = static_cast<uint16_t>(value);
  frame[0] = command;
  frame[1] = pin;
  frame[2] = static_cast<uint8_t>(v & 0xFF);
  frame[3] = static_cast<uint8_t>(v >> 8);
}

static inline int16_t request_value(const uint8_t* frame) {
  return static_cast<int16_t>(static_cast<uint16_t>(frame[2] | (frame[3] << 8)));
}

static inline void encode_answer(uint8_t* frame, uint8_t command, uint8_t pin, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  frame[0] = command;
  frame[1] = pin;
  frame[2] = static_cast<uint8_t>(v);
  frame[3] = static_cast<uint8_t>(v >> 8);
  frame[4] = static_cast<uint8_t>(v >> 16);
  frame[5] = static_cast<uint8_t>(v >> 24);
}

static inline int32_t answer_value(const uint8_t* frame) {
  const uint32_t v = static_cast<uint32_t>(frame[2]) | static_cast<uint32_t>(frame[3]) << 8 |
                     static_cast<uint32_t>(frame[4]) << 16 | static_cast<uint32_t>(frame[5]) << 24;
  return static_cast<int32_t>(v);
}

// Whether the board can give `value` as the answer to `command`: readings
// are 10 bits, levels 0 or 1, counts any 32-bit number. Other commands have
// no answer.
static inline bool answer_possible(uint8_t command, int32_t value) {
  switch (command) {
    case kReadAnalog: return value >= 0 && value <= kAnalogFullScale;
    case kReadDigital: return value == 0 || value == 1;
    case kReadEncoder: return true;
    default: return false;
  }
}

}  // namespace ar2ino

#endif  // AR2INO_WIRE_H
