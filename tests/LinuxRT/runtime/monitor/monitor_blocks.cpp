// Blocks of the monitor's test model.
//   monitor_fan: output j = scale[j % 2] * (j + 1) * input (16 outputs)
//   monitor_pace: paces the periods to one per MONITOR_MODEL_PACE_US
//     microseconds of CLOCK_MONOTONIC (0 or unset: unpaced), so that a
//     browser test sees a known rate (200: 5,000 periods per second).
#include <time.h>

#include <cstdlib>

#include "block_io.hpp"

namespace {

long pace_us = 0;
timespec next_period{};

void fan(python_block* b) {
  for (int j = 0; j < b->nout; ++j)
    orvel::out(b, j) = b->realPar[j % 2] * (j + 1) * orvel::in(b, 0);
}

void pace_init() {
  const char* s = std::getenv("MONITOR_MODEL_PACE_US");
  pace_us = s != nullptr ? std::strtol(s, nullptr, 10) : 0;
  clock_gettime(CLOCK_MONOTONIC, &next_period);
}

// Absolute deadlines: a late period does not push the later ones back.
void pace() {
  if (pace_us <= 0) return;
  next_period.tv_nsec += pace_us * 1000;
  while (next_period.tv_nsec >= 1000000000) {
    next_period.tv_nsec -= 1000000000;
    ++next_period.tv_sec;
  }
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next_period, nullptr);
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
