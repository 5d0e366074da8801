// The library's process-wide bus, seen from C++ (tests, benchmarks, tools).
// Blocks use only the C interface of canopen.h.
#pragma once

#include <cstdint>

namespace orvel::can {

// Number of canOpenTH calls not yet matched by canClose.
int open_count();
// Frames handed to sendMsg while the bus was open, since the process started.
uint64_t frames_sent();

}  // namespace orvel::can
