#include "generator_host.hpp"

#include "orvel_host.h"

namespace orvel::gen {

// The generator hosts the blocks' checks through the library's host
// services: the period the block will run at, no table, no run time. A check
// refuses through its own capture, so a stop request a block makes while
// checked has no effect beyond that; it is forgotten before the next check.
void generator_host_set_period(double seconds) {
  orvel_host_clear_stop();
  orvel_host_set_sampling_period(seconds);
}

}  // namespace orvel::gen
