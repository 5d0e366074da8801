/*
 * Simulates one CANopen drive or encoder as an object dictionary coupled to a simple motion model.
 * Frames enter through on_frame, which hands them to NMT, Maxon command or SDO handling; SDO
 * downloads and set_object both end in after_write, which turns a stored value into a state
 * change, a target or a set-point. Motion happens only in advance, which the owner must call with
 * the elapsed time. The working state lives in members, and publish_motion copies it into the
 * dictionary entries that clients read. Nothing here locks, so calls on one node must not overlap.
 */
#include "sim_node.hpp"

#include <cmath>

namespace orvel::sim {
namespace {

// CiA 402 statusword of each device state, and its extra bits.
constexpr uint16_t kSwitchOnDisabled = 0x0040, kReadyToSwitchOn = 0x0021, kSwitchedOn = 0x0023,
                   kOperationEnabled = 0x0027;
// Added to the statusword only in publish_motion. state_word_ itself never holds them, which lets
// it be compared directly with the four states above.
constexpr uint16_t kTargetReached = 0x0400, kHomingAttained = 0x1000;

// Modes of operation that the simulated drives act on.
constexpr int8_t kEposPositionMode = -1, kEposCurrentMode = -3;
constexpr int8_t kProfilePosition = 1, kHoming = 6, kTorqueMode = 10;

// The length is the number of bytes listed, so answers of 8 bytes spell out their zero padding.
CanFrame frame(uint16_t id, std::initializer_list<uint8_t> bytes) {
  CanFrame f;
  f.id = id;
  f.len = static_cast<uint8_t>(bytes.size());
  int i = 0;
  for (uint8_t b : bytes) f.data[i++] = b;
  return f;
}

// Least significant byte first, as CANopen sends numbers: 0x00020192 goes out as 92 01 02 00.
void put32(CanFrame& f, int at, uint32_t v) {
  for (int k = 0; k < 4; ++k) f.data[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

uint32_t get32(const CanFrame& f, int at) {
  uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = (v << 8) | f.data[at + k];
  return v;
}

// Index and subindex are echoed so that the client can match the abort to its request.
CanFrame abort_frame(uint16_t tx, uint16_t index, uint8_t sub, uint32_t code) {
  CanFrame f = frame(tx, {0x80, static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8), sub,
                          0, 0, 0, 0});
  put32(f, 4, code);
  return f;
}

// Size 1 gives 0xFF and size 2 gives 0xFFFF. Size 4 is handled apart because shifting a 32-bit
// value by 32 is undefined.
uint32_t mask_of(uint8_t size) { return size >= 4 ? 0xFFFFFFFFu : ((1u << (8 * size)) - 1); }

}  // namespace

// The COB-IDs must be set before build_dictionary, which copies them into 0x1200. Node 5 listens
// on 0x605 and answers on 0x585.
Node::Node(NodeKind kind, uint8_t id, Physics physics)
    : kind_(kind),
      id_(id),
      physics_(physics),
      sdo_rx_(static_cast<uint16_t>(0x600 + id)),
      sdo_tx_(static_cast<uint16_t>(0x580 + id)) {
  build_dictionary();
}

// The members decide which frames are taken; 0x1200 only shows them. Writing 0x1200 by SDO
// therefore does not move the channel.
void Node::set_sdo_cob_ids(uint16_t rx, uint16_t tx) {
  sdo_rx_ = rx;
  sdo_tx_ = tx;
  set_object(0x1200, 1, rx);
  set_object(0x1200, 2, tx);
}

void Node::add(uint16_t index, uint8_t sub, uint8_t size, Access a, uint32_t value) {
  od_[{index, sub}] = Entry{value, size, a};
}

// Puts every object back to its initial value, at construction and on an NMT node reset. Other
// methods reach entries with od_.at, which throws when one is missing, so an object used there has
// to be added here for that kind.
void Node::build_dictionary() {
  od_.clear();
  const bool drive = kind_ != NodeKind::kBaumer;
  // Device type: profile 402 (drives) or 406 (encoders), and identity.
  add(0x1000, 0, 4, Access::kRO, drive ? 0x00020192 : 0x00020196);
  add(0x1001, 0, 1, Access::kRO, 0);
  add(0x1003, 0, 1, Access::kRW, 0);
  add(0x1017, 0, 2, Access::kRW, 0);
  add(0x1018, 0, 1, Access::kRO, 4);
  add(0x1018, 1, 4, Access::kRO, 0);
  // The product code follows the order of NodeKind: 1 for kEpos, 2 for kFaulhaber, 3 for kBaumer.
  // Reordering the enum changes what clients read.
  add(0x1018, 2, 4, Access::kRO, static_cast<uint32_t>(kind_) + 1);
  add(0x1018, 3, 4, Access::kRO, 0x00010000);
  add(0x1018, 4, 4, Access::kRO, id_);
  add(0x1200, 0, 1, Access::kRO, 2);
  add(0x1200, 1, 4, Access::kRO, sdo_rx_);
  add(0x1200, 2, 4, Access::kRO, sdo_tx_);

  if (kind_ == NodeKind::kBaumer) {
    add(0x6000, 0, 2, Access::kRW, 0);
    add(0x6001, 0, 4, Access::kRW, 4096);       // measuring units per revolution
    add(0x6002, 0, 4, Access::kRW, 16777216);   // total measuring range
    add(0x6003, 0, 4, Access::kRW, 0);          // preset: writing sets the position
    add(0x6004, 0, 4, Access::kRO, 0);          // position value
    return;
  }

  for (uint16_t pdo = 0; pdo < 4; ++pdo) {
    add(static_cast<uint16_t>(0x1600 + pdo), 0, 1, Access::kRW, 1);
    add(static_cast<uint16_t>(0x1A00 + pdo), 0, 1, Access::kRW, 1);
  }
  add(0x6040, 0, 2, Access::kRW, 0);  // controlword
  add(0x6041, 0, 2, Access::kRO, kSwitchOnDisabled);
  add(0x6060, 0, 1, Access::kRW, 0);  // modes of operation
  add(0x6061, 0, 1, Access::kRO, 0);
  add(0x6064, 0, 4, Access::kRO, 0);  // position actual value
  add(0x606C, 0, 4, Access::kRO, 0);  // velocity actual value
  add(0x607A, 0, 4, Access::kRW, 0);  // target position

  if (kind_ == NodeKind::kEpos) {
    add(0x2030, 0, 2, Access::kRW, 0);  // current mode setting value, mA
    add(0x2062, 0, 4, Access::kRW, 0);  // position mode setting value
    add(0x207C, 0, 2, Access::kRO, 0);  // analog input, mV
    add(0x60F6, 0, 1, Access::kRO, 2);  // current control parameters
    add(0x60F6, 1, 2, Access::kRW, 0);
    add(0x60F6, 2, 2, Access::kRW, 0);
    return;
  }

  add(0x6071, 0, 2, Access::kRW, 0);  // target torque
  add(0x6077, 0, 2, Access::kRO, 0);  // torque actual value
  add(0x6098, 0, 1, Access::kRW, 0);  // homing method
  for (uint16_t ctr : {0x2331, 0x2332, 0x2342}) {
    add(ctr, 0, 1, Access::kRO, 2);
    add(ctr, 1, 2, Access::kRW, 0);
    add(ctr, 2, 2, Access::kRW, 0);
  }
  add(0x2313, 0, 1, Access::kRO, 2);  // analog inputs of the 3XXX, mV
  add(0x2313, 1, 2, Access::kRO, 0);
  add(0x2313, 2, 2, Access::kRO, 0);
  add(0x2314, 0, 1, Access::kRO, 16);  // analog inputs of the 5XXX, mV
  for (uint8_t s = 1; s <= 16; ++s) add(0x2314, s, 2, Access::kRO, 0);
}

std::optional<uint32_t> Node::object(uint16_t index, uint8_t subindex) const {
  auto it = od_.find({index, subindex});
  if (it == od_.end()) return std::nullopt;
  return it->second.value;
}

// Skips the access and value checks of an SDO download but has the same consequences through
// after_write. False means that the object does not exist and nothing changed.
bool Node::set_object(uint16_t index, uint8_t subindex, uint32_t value) {
  auto it = od_.find({index, subindex});
  if (it == od_.end()) return false;
  const uint32_t before = it->second.value;
  it->second.value = value & mask_of(it->second.size);
  // The actual values follow the motion: presetting them moves the motor or
  // the shaft there.
  const bool drive = kind_ != NodeKind::kBaumer;
  // The target moves along with the position, otherwise a drive in position mode would run back to
  // its old target. This has to come before after_write, whose publish_motion overwrites 0x6064
  // from position_.
  if (subindex == 0 && drive && index == 0x6064) position_ = target_ = static_cast<int32_t>(value);
  if (subindex == 0 && drive && index == 0x606C) velocity_ = static_cast<int32_t>(value);
  if (subindex == 0 && !drive && index == 0x6004) position_ = value;
  after_write(index, subindex, it->second.value, before);
  return true;
}

bool Node::operation_enabled() const { return state_word_ == kOperationEnabled; }

// The entry holds the mode as an unsigned byte; the cast restores the sign, so 0xFF reads as -1.
int8_t Node::mode() const { return static_cast<int8_t>(od_.at({0x6060, 0}).value); }

void Node::on_frame(const CanFrame& f, std::vector<CanFrame>& out) {
  if (f.extended || f.rtr) return;
  if (f.id == 0) {
    // NMT: command and node ID, 0 addressing every node.
    if (f.len >= 2 && (f.data[1] == 0 || f.data[1] == id_)) {
      on_nmt(f.data[0]);
      // Both resets are announced by a boot-up message, a single zero byte on 0x700 plus the node
      // ID: 0x705 for node 5.
      if (f.data[0] == 0x81 || f.data[0] == 0x82)
        out.push_back(frame(static_cast<uint16_t>(0x700 + id_), {0x00}));  // boot-up
    }
    return;
  }
  if (f.id != sdo_rx_ || nmt_ == NmtState::kStopped) return;  // no SDO while stopped
  // Has to be tested before on_sdo, which would answer a command byte of 0x00 with an abort.
  if (kind_ == NodeKind::kEpos && f.len == 8 && f.data[0] == 0x00) {
    on_maxon_command(f, out);
    return;
  }
  on_sdo(f, out);
}

void Node::on_nmt(uint8_t command) {
  switch (command) {
    case 0x01: nmt_ = NmtState::kOperational; break;
    case 0x02: nmt_ = NmtState::kStopped; break;
    case 0x80: nmt_ = NmtState::kPreOperational; break;
    case 0x81:  // reset node: the application comes back as at power-up
      position_ = velocity_ = target_ = drive_setpoint_ = 0;
      state_word_ = kSwitchOnDisabled;
      maxon_enabled_ = homed_ = false;
      build_dictionary();
      // The COB-IDs survive the reset, so a node with its own pair stays reachable on it.
      set_sdo_cob_ids(sdo_rx_, sdo_tx_);
      nmt_ = NmtState::kPreOperational;
      break;
    // Reset communication changes only the NMT state; dictionary, motion and drive state are kept.
    case 0x82: nmt_ = NmtState::kPreOperational; break;
    default: break;
  }
}

void Node::on_sdo(const CanFrame& f, std::vector<CanFrame>& out) {
  const uint8_t cmd = f.data[0];
  const uint16_t index = static_cast<uint16_t>(f.data[1] | f.data[2] << 8);
  const uint8_t sub = f.data[3];
  if (f.len < 8) {
    out.push_back(abort_frame(sdo_tx_, index, sub, kAbortCommand));
    return;
  }
  // Without this return the last line of the method would answer an abort with another abort.
  if (cmd == 0x80) return;  // the client gave up: nothing to answer

  const auto it = od_.find({index, sub});
  // lower_bound finds the first entry at or after subindex 0 of the index, which tells the two
  // cases apart: 0x1018:9 reports a missing subindex, an index with no entries a missing object.
  auto object_missing = [&] {
    const auto any = od_.lower_bound({index, 0});
    const bool index_exists = any != od_.end() && any->first.first == index;
    out.push_back(abort_frame(sdo_tx_, index, sub, index_exists ? kAbortNoSubindex : kAbortNoObject));
  };

  if ((cmd & 0xE0) == 0x40) {  // initiate upload
    if (it == od_.end()) return object_missing();
    if (it->second.access == Access::kWO)
      return out.push_back(abort_frame(sdo_tx_, index, sub, kAbortWriteOnly));
    const uint8_t size = it->second.size;
    // Bits 2-3 carry the number of unused data bytes: size 4 gives 0x43, size 2 gives 0x4B, size 1
    // gives 0x4F.
    CanFrame a = frame(sdo_tx_, {static_cast<uint8_t>(0x43 | ((4 - size) << 2)), f.data[1],
                                 f.data[2], sub, 0, 0, 0, 0});
    put32(a, 4, it->second.value & mask_of(size));
    out.push_back(a);
    return;
  }
  if ((cmd & 0xE0) == 0x20) {  // initiate download
    if (!(cmd & 0x02))  // segmented transfers are not offered
      return out.push_back(abort_frame(sdo_tx_, index, sub, kAbortCommand));
    if (it == od_.end()) return object_missing();
    if (it->second.access == Access::kRO)
      return out.push_back(abort_frame(sdo_tx_, index, sub, kAbortReadOnly));
    const uint8_t size = it->second.size;
    // The length is compared only when bit 0 says it is given. 0x2B has 2 unused bytes and so
    // carries 2, which fits a 2-byte object; 0x22 gives no length and the value is just cut to the
    // object's size.
    if ((cmd & 0x01) && 4 - ((cmd >> 2) & 3) != size)
      return out.push_back(abort_frame(sdo_tx_, index, sub, kAbortLength));
    const uint32_t value = get32(f, 4) & mask_of(size);
    if (auto refused = check_write(index, sub, value))
      return out.push_back(abort_frame(sdo_tx_, index, sub, *refused));
    // The old value goes to after_write because controlword reacts to a rising bit, which the new
    // value alone cannot show.
    const uint32_t before = it->second.value;
    it->second.value = value;
    after_write(index, sub, value, before);
    out.push_back(frame(sdo_tx_, {0x60, f.data[1], f.data[2], sub, 0, 0, 0, 0}));
    return;
  }
  out.push_back(abort_frame(sdo_tx_, index, sub, kAbortCommand));
}

// Maxon's own command frames: 00 <opcode> <operand bytes>.
void Node::on_maxon_command(const CanFrame& f, std::vector<CanFrame>& out) {
  switch (f.data[1]) {
    case 0x05:  // 00 05 01: enable, 00 05 00: disable
      maxon_enabled_ = f.data[2] != 0;
      // Clearing the set-point keeps the motor from starting at the old speed when it is enabled
      // again.
      if (!maxon_enabled_) drive_setpoint_ = 0;
      break;
    case 0x22:  // set-point in bytes 2-3
      // Signed, low byte first: 9C FF is -100, which at the default gain of 10 runs the motor at
      // -1000 counts/s once enabled.
      drive_setpoint_ = static_cast<int16_t>(f.data[2] | f.data[3] << 8);
      break;
    case 0x14: {  // read: the answer echoes the command and carries the position
      CanFrame a = frame(sdo_tx_, {0x00, 0x14, f.data[2], f.data[3], 0, 0, 0, 0});
      put32(a, 4, object(0x6064, 0).value_or(0));
      out.push_back(a);
      break;
    }
    default:  // parameter writes (0x15) are taken without an answer
      break;
  }
}

std::optional<uint32_t> Node::check_write(uint16_t index, uint8_t sub, uint32_t value) const {
  if (index == 0x1003 && sub == 0 && value != 0) return kAbortValueRange;  // only 0 clears
  // The range is a divisor, both for the preset in after_write and for the wrap in advance.
  if (kind_ == NodeKind::kBaumer && index == 0x6002 && value == 0) return kAbortValueRange;
  return std::nullopt;
}

void Node::after_write(uint16_t index, uint8_t sub, uint32_t value, uint32_t before) {
  if (sub != 0) return;
  if (kind_ == NodeKind::kBaumer) {
    if (index == 0x6003) {
      // The preset is brought into the measuring range: with a range of 4096, writing 5000 sets
      // the position to 904.
      position_ = static_cast<double>(value % od_.at({0x6002, 0}).value);
      publish_motion();
    }
    return;
  }
  switch (index) {
    case 0x6040: controlword(static_cast<uint16_t>(value), static_cast<uint16_t>(before)); break;
    case 0x6060: od_.at({0x6061, 0}).value = value; break;
    case 0x2062:
      // A set-point counts only if its mode is already selected. Written earlier, it is stored in
      // the dictionary but does not take effect when the mode changes later.
      if (mode() == kEposPositionMode) target_ = static_cast<int32_t>(value);
      break;
    case 0x2030:
      if (mode() == kEposCurrentMode) drive_setpoint_ = static_cast<int16_t>(value);
      break;
    case 0x6071:
      if (mode() == kTorqueMode) {
        drive_setpoint_ = static_cast<int16_t>(value);
        od_.at({0x6077, 0}).value = value;
      }
      break;
    default: break;
  }
  publish_motion();
}

// Walks the state machine with the usual sequence 0x06, 0x07, 0x0F. From switch on disabled, 0x07
// and 0x0F do nothing until 0x06 has come; after it, 0x0F may follow directly.
void Node::controlword(uint16_t cw, uint16_t before) {
  const bool was_on = state_word_ != kSwitchOnDisabled;
  if (cw & 0x80) state_word_ = kSwitchOnDisabled;  // fault reset
  else if (!(cw & 0x02)) state_word_ = kSwitchOnDisabled;  // disable voltage
  else if ((cw & 0x07) == 0x06) state_word_ = kReadyToSwitchOn;  // shutdown
  else if ((cw & 0x0F) == 0x07 && was_on) state_word_ = kSwitchedOn;
  else if ((cw & 0x0F) == 0x0F && was_on) state_word_ = kOperationEnabled;

  // Only a rising bit 4 starts a move or homing: 0x0F then 0x1F triggers, a second 0x1F does not.
  // The state was updated first, so the same write may enable the drive and start the move.
  const bool new_setpoint = (cw & 0x10) && !(before & 0x10);
  if (!new_setpoint || !operation_enabled()) return;
  if (mode() == kProfilePosition) {
    target_ = static_cast<int32_t>(od_.at({0x607A, 0}).value);
  } else if (mode() == kHoming) {
    // Homing takes no time: the present place becomes zero, and the target with it so that no move
    // follows.
    position_ = target_ = 0;
    velocity_ = 0;
    homed_ = true;
  }
}

void Node::advance(double dt) {
  // Written this way round so that a NaN is refused along with zero and negative steps.
  if (!(dt > 0)) return;
  if (kind_ == NodeKind::kBaumer) {
    const double range = od_.at({0x6002, 0}).value;
    position_ = std::fmod(position_ + physics_.baumer_speed * dt, range);
    // fmod keeps the sign of its first operand: with a range of 4096, a shaft turning back to -10
    // has to read 4086.
    if (position_ < 0) position_ += range;
    publish_motion();
    return;
  }
  const bool position_mode = mode() == (kind_ == NodeKind::kEpos ? kEposPositionMode : kProfilePosition);
  const bool speed_mode = kind_ == NodeKind::kEpos ? mode() == kEposCurrentMode : mode() == kTorqueMode;
  // Maxon's own enable command takes precedence and needs neither the CiA 402 state nor a mode.
  if (maxon_enabled_ || (operation_enabled() && speed_mode)) {
    velocity_ = drive_setpoint_ * physics_.gain;
    position_ += velocity_ * dt;
  } else if (operation_enabled() && position_mode) {
    const double gap = target_ - position_;
    const double step = physics_.max_speed * dt;
    // Landing exactly on the target prevents overshoot and swinging around it. At 20000 counts/s
    // and 0.01 s a step is 200 counts, so a gap of 150 is closed in one go.
    if (std::fabs(gap) <= step) {
      position_ = target_;
      velocity_ = 0;
    } else {
      velocity_ = gap > 0 ? physics_.max_speed : -physics_.max_speed;
      position_ += velocity_ * dt;
    }
  } else {
    velocity_ = 0;
  }
  publish_motion();
}

void Node::publish_motion() {
  if (kind_ == NodeKind::kBaumer) {
    od_.at({0x6004, 0}).value = static_cast<uint32_t>(std::floor(position_));
    return;
  }
  uint16_t sw = state_word_;
  // The exact comparison works because advance assigns target_ itself on the last step. An enabled
  // drive at its target shows 0x0427.
  if (operation_enabled() && position_ == target_) sw |= kTargetReached;
  if (homed_) sw |= kHomingAttained;
  od_.at({0x6041, 0}).value = sw;
  // Through int32_t first, so that a negative position becomes its two's complement: -100 is
  // stored as 0xFFFFFF9C.
  od_.at({0x6064, 0}).value = static_cast<uint32_t>(static_cast<int32_t>(std::llround(position_)));
  od_.at({0x606C, 0}).value = static_cast<uint32_t>(static_cast<int32_t>(std::llround(velocity_)));
}

}  // namespace orvel::sim
