// One simulated CANopen node: NMT state, an object dictionary answering SDO
// uploads and downloads (with abort answers), and a motor or encoder whose
// position and velocity move when set-points are written.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "can_frame.hpp"

namespace orvel::sim {

using can::CanFrame;

enum class NodeKind { kEpos, kFaulhaber, kBaumer };

// NMT states with the codes a heartbeat would carry.
enum class NmtState : uint8_t { kStopped = 0x04, kOperational = 0x05, kPreOperational = 0x7F };

// SDO abort codes.
inline constexpr uint32_t kAbortCommand = 0x05040001;      // command specifier not valid
inline constexpr uint32_t kAbortWriteOnly = 0x06010001;    // read of a write-only object
inline constexpr uint32_t kAbortReadOnly = 0x06010002;     // write of a read-only object
inline constexpr uint32_t kAbortNoObject = 0x06020000;     // object does not exist
inline constexpr uint32_t kAbortLength = 0x06070010;       // data type length mismatch
inline constexpr uint32_t kAbortNoSubindex = 0x06090011;   // subindex does not exist
inline constexpr uint32_t kAbortValueRange = 0x06090030;   // value out of range

struct Physics {
  double max_speed = 20000;  // counts/s of a drive moving to a target position
  double gain = 10;          // counts/s per unit of current, torque or Maxon set-point
  double baumer_speed = 0;   // counts/s of the encoder shaft
};

class Node {
 public:
  Node(NodeKind kind, uint8_t id, Physics physics);

  NodeKind kind() const { return kind_; }
  uint8_t id() const { return id_; }
  NmtState nmt() const { return nmt_; }
  // SDO channel: requests in on the first COB-ID, answers out on the second.
  std::pair<uint16_t, uint16_t> sdo_cob_ids() const { return {sdo_rx_, sdo_tx_}; }
  void set_sdo_cob_ids(uint16_t rx, uint16_t tx);

  // Handles one frame from the bus; answers are appended to `out`.
  void on_frame(const CanFrame& f, std::vector<CanFrame>& out);
  // Moves the motor or the encoder shaft on by `dt` seconds.
  void advance(double dt);

  std::optional<uint32_t> object(uint16_t index, uint8_t subindex) const;
  // Sets any object, read-only ones too (a test or the user presetting it).
  bool set_object(uint16_t index, uint8_t subindex, uint32_t value);
  double position() const { return position_; }
  double velocity() const { return velocity_; }
  bool operation_enabled() const;

 private:
  enum class Access { kRO, kRW, kWO };
  struct Entry {
    uint32_t value;
    uint8_t size;  // bytes: 1, 2 or 4
    Access access;
  };

  void build_dictionary();
  void add(uint16_t index, uint8_t sub, uint8_t size, Access a, uint32_t value = 0);
  void on_nmt(uint8_t command);
  void on_sdo(const CanFrame& f, std::vector<CanFrame>& out);
  void on_maxon_command(const CanFrame& f, std::vector<CanFrame>& out);
  // Consequences of a written object; an abort code when the value is refused.
  std::optional<uint32_t> check_write(uint16_t index, uint8_t sub, uint32_t value) const;
  void after_write(uint16_t index, uint8_t sub, uint32_t value, uint32_t before);
  void controlword(uint16_t cw, uint16_t before);
  void publish_motion();
  int8_t mode() const;

  NodeKind kind_;
  uint8_t id_;
  Physics physics_;
  uint16_t sdo_rx_, sdo_tx_;
  NmtState nmt_ = NmtState::kPreOperational;
  std::map<std::pair<uint16_t, uint8_t>, Entry> od_;

  // CiA 402 device state, as its statusword bits.
  uint16_t state_word_ = 0x0040;  // switch on disabled
  double position_ = 0, velocity_ = 0, target_ = 0;
  double drive_setpoint_ = 0;     // current / torque / Maxon set-point driving the speed
  bool maxon_enabled_ = false;
  bool homed_ = false;
};

}  // namespace orvel::sim
