// The little JSON the monitor needs: writing its messages, and reading the
// flat objects a page sends ({"type":"set","id":3,"param":"pi.Kp","value":2}).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::monitor::json {

// Appends s as a JSON string, quotes included.
void append_string(std::string& out, std::string_view s);
// Appends x as the shortest text that reads back as the same double; null
// for a value JSON cannot hold (NaN, infinities).
void append_number(std::string& out, double x);

// One member value of a flat object: a string, a number, a boolean, null, or
// an array of numbers.
struct Value {
  enum class Kind { kNull, kBool, kNumber, kString, kNumbers } kind = Kind::kNull;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<double> numbers;
};
using Object = std::map<std::string, Value, std::less<>>;

// Parses one object whose members are such values; nullopt for anything else.
std::optional<Object> parse_flat_object(std::string_view text);

}  // namespace orvel::monitor::json
