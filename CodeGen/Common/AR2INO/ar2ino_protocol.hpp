// The host side of the I/O board's protocol, free of I/O: request and
// answer frames, the scaling of output values, the line speeds and the line
// settings.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <optional>

#include "ar2ino_wire.h"

namespace orvel::ar2ino {

// The frames, command codes and pin modes are those of the wire protocol
// that the firmware and the emulator share.
inline constexpr unsigned char kSetMode = ::ar2ino::kSetMode;
inline constexpr unsigned char kRequestAnalog = ::ar2ino::kReadAnalog;
inline constexpr unsigned char kWritePwm = ::ar2ino::kWritePwm;
inline constexpr unsigned char kRequestEncoder = ::ar2ino::kReadEncoder;
inline constexpr unsigned char kRequestDigital = ::ar2ino::kReadDigital;
inline constexpr unsigned char kWriteDigital = ::ar2ino::kWriteDigital;
inline constexpr unsigned char kWriteAnalog = ::ar2ino::kWriteAnalog;

inline constexpr std::int16_t kModeInput = ::ar2ino::kModeInput;
inline constexpr std::int16_t kModeOutput = ::ar2ino::kModeOutput;
inline constexpr std::int16_t kModeEncoder = ::ar2ino::kModeEncoder;

inline constexpr int kPinCount = ::ar2ino::kPinCount;
inline constexpr int kRequestSize = ::ar2ino::kRequestSize;
inline constexpr int kAnswerSize = ::ar2ino::kAnswerSize;

inline bool pin_in_range(int pin) { return pin >= 0 && pin < kPinCount; }

// {command, low byte of pin, value little-endian}.
void fill_request(unsigned char* frame, unsigned char command, int pin, std::int16_t value);

struct Answer {
  int command;  // byte 0: the request answered, as the firmware sends it
  int pin;
  std::int32_t value;
};
// The answer held by a read of `got` bytes into `frame`: only a whole frame
// for a pin that exists counts.
std::optional<Answer> parse_answer(const unsigned char* frame, ssize_t got);

// What the host asked a pin to be, as its blocks' init set it up.
enum class PinRole : unsigned char { kUnknown, kOutput, kAnalogInput, kDigitalInput, kEncoder };

// Whether an answer can have come from the board for a pin of that role:
// never for an output pin (the host keeps its last sent value there); for an
// input pin only a value its reading can give (a 10-bit analog reading, a
// level 0 or 1) and, where the board names the request answered, the one
// that pin asks for. Anything else is a garbled or left-over frame.
bool answer_plausible(const Answer& a, PinRole role);

// PWM duty or analog output value 0 ... 4095 for input u in [min, max].
std::int16_t scaled_output(double u, double min, double max);
// Digital level for input u: 1 strictly above the threshold.
std::int16_t digital_level(double u, double threshold);

// Terminal speed constant of a rate in bit/s, if the rate is supported.
std::optional<speed_t> speed_of_rate(int rate);
// Settings of the link: raw 8-bit binary both ways, no flow control,
// VMIN 0 / VTIME 6, both speeds.
void configure_link(termios& t, speed_t speed);

}  // namespace orvel::ar2ino
