/*
 * Pauses go through one atomic function pointer, so a function swapped in from another thread
 * serves the next pause.
 */
#include "can_pause.hpp"

#include <unistd.h>

#include <atomic>

namespace orvel::can {
namespace {

void sleep_us(unsigned microseconds) { usleep(microseconds); }
std::atomic<PauseFunction> current{sleep_us};

}  // namespace

void pause_us(unsigned microseconds) { current.load()(microseconds); }

PauseFunction set_pause_function(PauseFunction f) { return current.exchange(f ? f : sleep_us); }

}  // namespace orvel::can
