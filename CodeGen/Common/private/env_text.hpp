// The "$NAME" rule of every text that names a host or a device: a text that
// starts with "$" stands for the value of the environment variable named by
// the rest, so that a built program can be pointed at another host, adapter,
// board, unit or shared-memory object without a rebuild.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace orvel {

// The text itself, or the variable's value. An unset variable ends the
// process with status 1 after the message
// "environment variable \"NAME\" not set\n" on standard output (start-up only).
inline std::string env_text_or_exit(const char* text) {
  if (text == nullptr) text = "";
  if (text[0] != '$') return text;
  const char* name = text + 1;
  const char* value = std::getenv(name);
  if (value == nullptr) {
    std::printf("environment variable \"%s\" not set\n", name);
    std::exit(1);
  }
  return value;
}

}  // namespace orvel
