// How a device block fails its start: its family's own message (which stays
// as the docs give it, on its stream), the line this library adds below it
// naming the block instance, the path and the reason, and a stop request
// with the family's status. The init pass ends after the block, which leaves
// nothing open behind it; the blocks initialised before it are ended.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "block_params.hpp"
#include "pyblock.h"

namespace orvel {

// Stops the run with the family's status once its message is out.
inline void fail_start(int status) {
  std::fflush(stdout);
  orvel_stop_run(status, nullptr);
}

// "LABEL: WHAT" on standard error: the line this library adds below the
// family's own message (LABEL names the instance, as refusals do).
inline void report_start_failure(const python_block* b, const char* type, const std::string& what) {
  char label[160];
  params::block_label(label, sizeof label, b, type);
  std::fprintf(stderr, "%s: %s\n", label, what.c_str());
}

// "LABEL: cannot open PATH: REASON".
inline void report_open_failure(const python_block* b, const char* type, const std::string& path,
                                int err) {
  report_start_failure(b, type, "cannot open " + path + ": " + std::strerror(err));
}

}  // namespace orvel
