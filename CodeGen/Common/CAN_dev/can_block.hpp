// What every CAN block shares: opening the bus, COB-IDs, little-endian
// patching of frames and the conversions of set-points.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include <string>

#include "block_io.hpp"
#include "block_params.hpp"
#include "can_pause.hpp"
#include "canopen.h"
#include "canopen_ids.hpp"
#include "env_text.hpp"
#include "open_failure.hpp"

namespace orvel::canblk {

using Frame = std::array<uint8_t, 8>;

// What a CAN block's init and output step read: at least so many real and
// integer parameter slots, inputs and outputs.
struct Layout {
  int reals, ints, inputs, outputs;
};
// The checks of a CAN block's init, which also answer FLAG_CHECK.
inline bool check_layout(python_block* b, const char* type, Layout l) {
  const orvel::params::Checks check{b, type, orvel::params::Wording::kSentence};
  return check.real_count_at_least(l.reals) && check.int_count_at_least(l.ints) &&
         check.inputs_at_least(l.inputs) && check.outputs_at_least(l.outputs);
}

// Opens the bus the block's text names (through an environment variable,
// "$CAN_DEVICE", as the network blocks name their host). A device that
// cannot start fails the block's start with status 1, with no message of its
// own (canOpenTH has said which device and why): false then, the bus not
// open.
inline bool open_bus(python_block* b) {
  std::string device;
  if (!orvel::env_text(b->str, device)) return false;
  if (canOpenTH(device.data()) == 0) return true;
  orvel::fail_start(1);
  return false;
}

// COB-IDs are 16-bit sums of a base and a node ID.
inline uint16_t cob(int base, int node) { return static_cast<uint16_t>(base + node); }

inline void send(uint16_t cob_id, Frame f) { sendMsg(cob_id, f.data(), 8); }
inline void send_nmt(uint8_t command, int node) {
  uint8_t f[2] = {command, static_cast<uint8_t>(node)};
  sendMsg(canopen::kNmtCobId, f, 2);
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
inline constexpr uint8_t kDownload = canopen::kSdoDownload;
inline constexpr uint8_t kUpload = canopen::kSdoUpload;

// The SDO channel of a node.
inline uint16_t to_node(int node) { return cob(canopen::kSdoRequestBase, node); }
inline uint16_t from_node(int node) { return cob(canopen::kSdoAnswerBase, node); }

// The two halves of every read block. At init: keep the answers for object
// (index, subindex) of a node. At each output step: ask for the object and
// read the latest answer held for it (it may answer an earlier request).
// `b4` is byte 4 of the request, 0 but for drives that expect otherwise.
inline void register_object(int node, uint16_t index, uint8_t subindex) {
  registerMsg(from_node(node), index, subindex);
}
inline int32_t read_object(int node, uint16_t index, uint8_t subindex, uint8_t b4 = 0) {
  send(to_node(node), sdo(kUpload, index, subindex, b4));
  return getValue(from_node(node), index, subindex);
}
// The same for an object whose value is 16 bits wide.
inline int16_t read_object16(int node, uint16_t index, uint8_t subindex) {
  send(to_node(node), sdo(kUpload, index, subindex));
  return get2ByteValue(from_node(node), index, subindex);
}
// The same with freely chosen request and answer COB-IDs.
inline int32_t read_object_at(uint16_t request_cob, uint16_t answer_cob, uint16_t index,
                              uint8_t subindex) {
  send(request_cob, sdo(kUpload, index, subindex));
  return getValue(answer_cob, index, subindex);
}

}  // namespace orvel::canblk
