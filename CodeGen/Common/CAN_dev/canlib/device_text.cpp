/*
 * Sorts a device text into a serial line or an interface name by its first character; a text it
 * cannot accept comes back with the error field filled.
 */
#include "device_text.hpp"

#include <net/if.h>

#include <charconv>

#include "slcan.hpp"

namespace orvel::can {

DeviceChoice parse_device_text(std::string_view text) {
  DeviceChoice c;
  if (!text.empty() && text.front() == '/') {
    c.kind = DeviceChoice::Kind::kSlcan;
    c.name = std::string(text);
    // The last "@" splits the text: "/dev/x@y@500000" gives path "/dev/x@y" at 500000, while
    // "/dev/x@y" stays whole at the default rate.
    const auto at = text.rfind('@');
    if (at == std::string_view::npos) return c;
    const auto rate = text.substr(at + 1);
    long value = 0;
    const auto [end, ec] = std::from_chars(rate.data(), rate.data() + rate.size(), value);
    // A path may hold an "@" of its own; only digits after it are a bit rate.
    if (rate.empty() || ec != std::errc() || end != rate.data() + rate.size()) return c;
    c.name = std::string(text.substr(0, at));
    c.bitrate = value;
    if (slcan::open_commands(value).empty())
      c.error = "unsupported bit rate " + std::string(rate);
    return c;
  }
  c.name = std::string(text);
  if (c.name.empty()) c.error = "no CAN device given";
  else if (c.name.size() >= IFNAMSIZ) c.error = "interface name too long";
  return c;
}

}  // namespace orvel::can
