/*
 * Converts between JSON text and values for the monitor, without exceptions on malformed input.
 */
#include "message.hpp"

#include <cmath>

namespace orvel::monitor {

Json number(double x) {
  if (!std::isfinite(x)) return nullptr;
  constexpr double kExactIntegers = 9007199254740992.0;  // 2^53
  // -0.0 stays a double: as an integer its sign would be lost.
  if (x == std::floor(x) && std::fabs(x) < kExactIntegers && !(x == 0 && std::signbit(x)))
    return static_cast<std::int64_t>(x);
  return x;
}

std::optional<Json> parse_message(std::string_view text) {
  // With exceptions off, a syntax error gives a discarded value, tested next.
  Json m = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (m.is_discarded() || !m.is_object()) return std::nullopt;
  return m;
}

std::string dump(const Json& message) {
  return message.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

std::string error_message(std::string_view why) {
  Json e;
  e["type"] = "error";
  e["error"] = std::string(why);
  return dump(e);
}

}  // namespace orvel::monitor
