// The monitor's JSON messages, read and written with nlohmann::json on the
// server thread (never on the model loop). Members keep the order they are
// added in, so that a message reads as the protocol page shows it.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace orvel::monitor {

using Json = nlohmann::ordered_json;

// x as a JSON value: null for what JSON cannot hold (NaN, infinities); an
// integer for a whole number below 2^53 (4, not 4.0); otherwise the shortest
// text that reads back as the same double.
Json number(double x);

// One message from a page: a JSON object, or nullopt for anything else.
std::optional<Json> parse_message(std::string_view text);

// The message as compact text; bytes that are not UTF-8 (a name in the
// model's table) become U+FFFD instead of failing the message.
std::string dump(const Json& message);

// {"type":"error","error":why}
std::string error_message(std::string_view why);

}  // namespace orvel::monitor
