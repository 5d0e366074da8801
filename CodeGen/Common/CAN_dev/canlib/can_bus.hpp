// The library's process-wide bus, seen from C++ (tests, benchmarks, tools).
// Blocks use only the C interface of canopen.h.
#pragma once

#include <chrono>
#include <cstdint>

namespace orvel::can {

// Number of canOpenTH calls not yet matched by canClose.
int open_count();
// Frames handed to sendMsg while the bus was open, since the process started.
uint64_t frames_sent();
// The longest a read block's getValue waits for the answer to its request:
// a quarter of the sampling period (0 when the period is not a positive
// number). This is the CAN family's bound on an output step, on top of the
// frame it sends; a silent node costs it each period.
std::chrono::nanoseconds answer_wait();

}  // namespace orvel::can
