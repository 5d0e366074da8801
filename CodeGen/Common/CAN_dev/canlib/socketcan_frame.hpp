// Conversion between the library's frames and the kernel's struct can_frame.
#pragma once

#include <linux/can.h>

#include <optional>

#include "can_frame.hpp"

namespace orvel::can {

inline can_frame to_kernel(const CanFrame& f) {
  can_frame k{};
  k.can_id = f.extended ? ((f.id & CAN_EFF_MASK) | CAN_EFF_FLAG) : (f.id & CAN_SFF_MASK);
  if (f.rtr) k.can_id |= CAN_RTR_FLAG;
  k.can_dlc = f.len > 8 ? 8 : f.len;
  for (int i = 0; i < k.can_dlc; ++i) k.data[i] = f.data[i];
  return k;
}

// Error frames are bus diagnostics, not messages: they give nothing.
inline std::optional<CanFrame> from_kernel(const can_frame& k) {
  if (k.can_id & CAN_ERR_FLAG) return std::nullopt;
  CanFrame f;
  f.extended = (k.can_id & CAN_EFF_FLAG) != 0;
  f.rtr = (k.can_id & CAN_RTR_FLAG) != 0;
  f.id = k.can_id & (f.extended ? CAN_EFF_MASK : CAN_SFF_MASK);
  f.len = k.can_dlc > 8 ? 8 : k.can_dlc;
  if (!f.rtr)
    for (int i = 0; i < f.len; ++i) f.data[i] = k.data[i];
  return f;
}

}  // namespace orvel::can
