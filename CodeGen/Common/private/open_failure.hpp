// The line a device family adds below its own open-failure message (which
// stays as the docs give it), naming the block, the path and the reason.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

namespace orvel {

// "BLOCK: cannot open PATH: REASON" on standard error.
inline void report_open_failure(const char* block, const std::string& path, int err) {
  std::fprintf(stderr, "%s: cannot open %s: %s\n", block, path.c_str(), std::strerror(err));
}

}  // namespace orvel
