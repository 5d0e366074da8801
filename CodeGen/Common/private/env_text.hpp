// The "$NAME" rule of every text that names a host or a device: a text that
// starts with "$" stands for the value of the environment variable named by
// the rest, so that a built program can be pointed at another host, adapter,
// board, unit or shared-memory object without a rebuild.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "open_failure.hpp"

namespace orvel {

// The text itself, or the variable's value, into `out`. An unset variable
// fails the block's start: the message
// "environment variable \"NAME\" not set\n" on standard output, then a stop
// request with status 1 (the init pass ends there); false then.
inline bool env_text(const char* text, std::string& out) {
  if (text == nullptr) text = "";
  if (text[0] != '$') {
    out = text;
    return true;
  }
  const char* name = text + 1;
  const char* value = std::getenv(name);
  if (value == nullptr) {
    std::printf("environment variable \"%s\" not set\n", name);
    fail_start(1);
    return false;
  }
  out = value;
  return true;
}

}  // namespace orvel
