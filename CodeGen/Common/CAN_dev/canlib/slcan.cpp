/*
 * Turns frames into SLCAN text lines and back. Outgoing frames are written into a caller's buffer
 * in one pass. Incoming bytes gather in the decoder, across calls if need be, until a terminator
 * arrives; the finished line is then parsed strictly, and a malformed one yields no frame.
 */
#include "slcan.hpp"

#include <array>
#include <cstdio>

namespace orvel::can::slcan {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Value of `digits` hex characters at `at`, or nullopt if one is not hex.
std::optional<uint32_t> hex_field(std::string_view s, std::size_t at, std::size_t digits) {
  // Checked before any character is read, so a line cut short fails here.
  if (at + digits > s.size()) return std::nullopt;
  uint32_t v = 0;
  for (std::size_t k = 0; k < digits; ++k) {
    const int h = hex_value(s[at + k]);
    if (h < 0) return std::nullopt;
    v = (v << 4) | static_cast<uint32_t>(h);
  }
  return v;
}

char* put_hex(char* out, uint32_t v, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // Highest digit first: 0x123 in 3 digits gives "123". Higher bits are dropped and no null is
  // added.
  for (int k = digits - 1; k >= 0; --k) *out++ = kDigits[(v >> (4 * k)) & 0xF];
  return out;
}

}  // namespace

std::size_t encode(const CanFrame& f, char* out) {
  char* p = out;
  *p++ = f.rtr ? (f.extended ? 'R' : 'r') : (f.extended ? 'T' : 't');
  p = put_hex(p, f.extended ? (f.id & 0x1FFFFFFF) : (f.id & 0x7FF), f.extended ? 8 : 3);
  const int len = f.len > 8 ? 8 : f.len;
  p = put_hex(p, static_cast<uint32_t>(len), 1);
  if (!f.rtr)
    for (int i = 0; i < len; ++i) p = put_hex(p, f.data[i], 2);
  *p++ = '\r';
  return static_cast<std::size_t>(p - out);
}

std::string encode(const CanFrame& f) {
  char line[kMaxLineLength];
  return std::string(line, encode(f, line));
}

std::optional<CanFrame> decode_line(std::string_view line) {
  if (line.empty()) return std::nullopt;
  CanFrame f;
  switch (line[0]) {
    case 't': break;
    case 'T': f.extended = true; break;
    case 'r': f.rtr = true; break;
    case 'R': f.rtr = f.extended = true; break;
    default: return std::nullopt;
  }
  const std::size_t id_digits = f.extended ? 8 : 3;
  const auto id = hex_field(line, 1, id_digits);
  // The digits can hold more than an identifier may: "7FF" passes as a standard id, "800" is
  // refused.
  if (!id || *id > (f.extended ? 0x1FFFFFFFu : 0x7FFu)) return std::nullopt;
  f.id = *id;
  const auto len = hex_field(line, 1 + id_digits, 1);
  if (!len || *len > 8) return std::nullopt;
  f.len = static_cast<uint8_t>(*len);
  // Data starts after the type letter, the id and the length digit: at 5 for a standard frame, at
  // 10 for an extended one.
  std::size_t at = 2 + id_digits;
  if (!f.rtr) {
    for (int i = 0; i < f.len; ++i, at += 2) {
      const auto byte = hex_field(line, at, 2);
      if (!byte) return std::nullopt;
      f.data[i] = static_cast<uint8_t>(*byte);
    }
  }
  // An adapter with time stamps on adds four hex digits; nothing else may follow.
  if (line.size() == at) return f;
  if (line.size() == at + 4 && hex_field(line, at, 4)) return f;
  return std::nullopt;
}

std::string open_commands(long bitrate) {
  static constexpr std::array<long, 9> kRates = {10000,  20000,  50000,  100000, 125000,
                                                 250000, 500000, 800000, 1000000};
  for (std::size_t k = 0; k < kRates.size(); ++k) {
    if (kRates[k] == bitrate) {
      // The rate code is the position in the table, so its order matters: 500000 is at 6 and gives
      // "S6".
      std::string cmds = "\r\r\rC\rS";
      cmds.push_back(static_cast<char>('0' + k));
      cmds += "\rO\r";
      return cmds;
    }
  }
  return {};
}

void Decoder::feed(const char* bytes, std::size_t n, const Sink& sink) {
  for (std::size_t k = 0; k < n; ++k) {
    const char c = bytes[k];
    if (c == '\r' || c == '\n') {
      // The empty check lets "\r\n" end one line without trying to parse a second.
      if (!overflow_ && !line_.empty())
        if (auto f = decode_line(line_)) sink(*f);
      line_.clear();
      overflow_ = false;
    } else if (c == '\a') {
      line_.clear();
      overflow_ = false;
    } else if (line_.size() >= kMaxLine) {
      // Once set, the rest of the line is skipped up to the next terminator or BEL, so its tail is
      // not taken for a frame.
      overflow_ = true;
    } else {
      line_.push_back(c);
    }
  }
}

}  // namespace orvel::can::slcan
