// One CAN frame as the library handles it, independent of the backend.
#pragma once

#include <array>
#include <cstdint>

namespace orvel::can {

struct CanFrame {
  uint32_t id = 0;          // 11-bit identifier (29-bit when extended)
  uint8_t len = 0;          // data length, 0..8
  std::array<uint8_t, 8> data{};
  bool extended = false;
  bool rtr = false;

  bool operator==(const CanFrame&) const = default;
};

// A standard data frame of `len` bytes (at most 8 are taken).
inline CanFrame make_frame(uint32_t id, const uint8_t* payload, int len) {
  CanFrame f;
  f.id = id & 0x7FF;
  f.len = static_cast<uint8_t>(len < 0 ? 0 : (len > 8 ? 8 : len));
  for (int i = 0; i < f.len; ++i) f.data[i] = payload[i];
  return f;
}

}  // namespace orvel::can
