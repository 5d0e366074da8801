// The model loop's entry points into the monitor, in a member of their own:
// a module that calls orvel_monitor_sample (an FMU built from a diagram, a
// test) links without the server and its HTTP library.
#include "channel.hpp"
#include "orvel_monitor.h"

namespace orvel::monitor {

Channel* g_loop_channel = nullptr;

}  // namespace orvel::monitor

extern "C" void orvel_monitor_period(double t) {
  if (orvel::monitor::g_loop_channel != nullptr) orvel::monitor::g_loop_channel->after_period(t);
}

extern "C" void orvel_monitor_sample(double t) {
  if (orvel::monitor::g_loop_channel != nullptr) orvel::monitor::g_loop_channel->sample(t);
}
