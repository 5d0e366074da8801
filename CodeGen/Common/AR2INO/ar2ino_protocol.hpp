// The host side of the I/O board's protocol, free of I/O: request and
// answer frames, the scaling of output values, the line speeds and the line
// settings.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <optional>

namespace orvel::ar2ino {

// Command codes of the requests.
inline constexpr unsigned char kSetMode = 0;
inline constexpr unsigned char kRequestAnalog = 1;
inline constexpr unsigned char kWritePwm = 2;
inline constexpr unsigned char kRequestEncoder = 3;
inline constexpr unsigned char kRequestDigital = 4;
inline constexpr unsigned char kWriteDigital = 5;
inline constexpr unsigned char kWriteAnalog = 6;

// Values of a set-mode request.
inline constexpr std::int16_t kModeInput = 0;
inline constexpr std::int16_t kModeOutput = 1;
inline constexpr std::int16_t kModeEncoder = 2;

inline constexpr int kPinCount = 127;  // pins 0 ... 126
inline constexpr int kRequestSize = 4;
inline constexpr int kAnswerSize = 6;

inline bool pin_in_range(int pin) { return pin >= 0 && pin < kPinCount; }

// {command, low byte of pin, value little-endian}.
void fill_request(unsigned char* frame, unsigned char command, int pin, std::int16_t value);

struct Answer {
  int pin;
  std::int32_t value;
};
// The answer held by a read of `got` bytes into `frame`: only a whole frame
// for a pin that exists counts.
std::optional<Answer> parse_answer(const unsigned char* frame, ssize_t got);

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
