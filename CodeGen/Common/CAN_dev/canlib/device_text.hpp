// What the device text handed to canOpenTH names.
#pragma once

#include <string>
#include <string_view>

namespace orvel::can {

struct DeviceChoice {
  enum class Kind { kSlcan, kSocketCan } kind = Kind::kSocketCan;
  std::string name;       // serial line path or interface name
  long bitrate = 1000000; // SLCAN bus bit rate
  std::string error;      // non-empty when the text cannot name a device
};

// A text that begins with "/" is a serial line, optionally followed by
// "@<bit rate>"; anything else is a SocketCAN interface name.
DeviceChoice parse_device_text(std::string_view text);

}  // namespace orvel::can
