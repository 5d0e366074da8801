// Blocks of the monitor's test model.
//   monitor_fan: output j = scale[j % 2] * (j + 1) * input (16 outputs)
//   monitor_pace: sleeps MONITOR_MODEL_PACE_US microseconds per period
//     (0 or unset: none), so that a browser test sees a bounded rate.
#include <time.h>

#include <cstdlib>

#include "block_io.hpp"

namespace {

long pace_us = 0;

void fan(python_block* b) {
  for (int j = 0; j < b->nout; ++j)
    orvel::out(b, j) = b->realPar[j % 2] * (j + 1) * orvel::in(b, 0);
}

void pace_init() {
  const char* s = std::getenv("MONITOR_MODEL_PACE_US");
  pace_us = s != nullptr ? std::strtol(s, nullptr, 10) : 0;
}

void pace() {
  if (pace_us <= 0) return;
  timespec d{pace_us / 1000000, (pace_us % 1000000) * 1000};
  nanosleep(&d, nullptr);
}

}  // namespace

extern "C" void monitor_fan(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT || flag == FLAG_INIT) fan(block);
}

extern "C" void monitor_pace(int flag, python_block* block) {
  (void)block;
  if (flag == FLAG_OUTPUT) pace();
  else if (flag == FLAG_INIT) pace_init();
}
