// The ASCII protocol of serial-line CAN adapters ("SLCAN", also called the
// Lawicel protocol): frames as text lines, free of any I/O so that it is
// tested byte for byte.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "can_frame.hpp"

namespace orvel::can::slcan {

// "t1238112233...\r" for a standard frame, "T" with 8 id digits for an
// extended one, "r"/"R" for remote requests. Hex digits upper case.
inline constexpr std::size_t kMaxLineLength = 1 + 8 + 1 + 16 + 1;
// Into a buffer of kMaxLineLength, without allocating (frames go out every
// period); returns the length written.
std::size_t encode(const CanFrame& f, char* out);
std::string encode(const CanFrame& f);

// One received line without its terminator. Accepts upper- and lower-case
// hex and an optional 4-digit time stamp after the data; anything else
// (adapter replies such as "z", command echoes, garbage) gives nothing.
std::optional<CanFrame> decode_line(std::string_view line);

// Commands that put an adapter on the bus at `bitrate`: clear a half-typed
// command, close, set the bit rate, open. Empty when the bit rate is not one
// of the standard SLCAN rates.
std::string open_commands(long bitrate);
inline constexpr std::string_view close_command = "C\r";

// Splits the byte stream from an adapter into lines ended by "\r", "\n" or
// both, and hands every frame line to the sink. A BEL (an adapter's error
// reply) or an overlong line is dropped.
class Decoder {
 public:
  using Sink = std::function<void(const CanFrame&)>;
  void feed(const char* bytes, std::size_t n, const Sink& sink);

 private:
  static constexpr std::size_t kMaxLine = 64;
  std::string line_;
  bool overflow_ = false;
};

}  // namespace orvel::can::slcan
