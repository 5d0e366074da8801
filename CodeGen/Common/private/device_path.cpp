/*
 * Turns a block's text into a usable path or host name, and reports a failed open.
 */
#include "device_path.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orvel {

std::string text_or_environment_or_exit(const char* text) {
  if (text == nullptr) text = "";
  if (text[0] != '$') return text;
  const char* name = text + 1;
  const char* value = std::getenv(name);
  if (value == nullptr) {
    std::printf("environment variable \"%s\" not set\n", name);
    std::fflush(stdout);
    std::exit(1);
  }
  // Copied out and not expanded again: if A holds "$B", the text "$A" gives "$B".
  return value;
}

// The caller passes the error number, so errno can be saved before other calls change it.
void report_open_failure(const char* block, const std::string& path, int err) {
  std::fprintf(stderr, "%s: cannot open %s: %s\n", block, path.c_str(), std::strerror(err));
}

}  // namespace orvel
