// What every CAN block shares: opening the bus, COB-IDs, little-endian
// patching of frames and the conversions of set-points.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "block_io.hpp"
#include "canopen.h"
#include "can_pause.hpp"

namespace orvel::canblk {

using Frame = std::array<uint8_t, 8>;

// A device that cannot start ends the model; canOpenTH has said why.
inline void open_bus_or_exit(python_block* b) {
  if (canOpenTH(b->str) != 0) std::exit(1);
}

// COB-IDs are 16-bit sums of a base and a node ID.
inline uint16_t cob(int base, int node) { return static_cast<uint16_t>(base + node); }

inline void send(uint16_t cob_id, Frame f) { sendMsg(cob_id, f.data(), 8); }
inline void send_nmt(uint8_t command, int node) {
  uint8_t f[2] = {command, static_cast<uint8_t>(node)};
  sendMsg(0, f, 2);
}

// The start-up sequences wait this long after a frame for the drive to act.
inline constexpr unsigned kPauseUs = 50000;
inline void pause_after_frame(unsigned us = kPauseUs) { orvel::can::pause_us(us); }

inline void put16(Frame& f, int at, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  f[at] = static_cast<uint8_t>(u);
  f[at + 1] = static_cast<uint8_t>(u >> 8);
}
inline void put32(Frame& f, int at, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  put16(f, at, static_cast<int32_t>(u & 0xFFFF));
  put16(f, at + 2, static_cast<int32_t>(u >> 16));
}

// Set-points are truncated toward zero. Values the drive could not take
// anyway (beyond the 32-bit range, NaN) are held at the nearest limit, or 0,
// instead of being left to the machine's conversion.
inline int32_t to_int(double u) {
  if (std::isnan(u)) return 0;
  if (u >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (u <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(u);
}

// A frame template with index and subindex already in place.
constexpr Frame sdo(uint8_t cmd, uint16_t index, uint8_t subindex, uint8_t b4 = 0) {
  return Frame{cmd, static_cast<uint8_t>(index & 0xFF), static_cast<uint8_t>(index >> 8),
               subindex, b4, 0, 0, 0};
}
inline constexpr uint8_t kDownload = 0x22;  // expedited download, size not given
inline constexpr uint8_t kUpload = 0x40;    // upload request

}  // namespace orvel::canblk
