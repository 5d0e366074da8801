#include "generator_host.hpp"

#include "orvel_host.h"

namespace orvel::gen {
// The library's host services, configured for a check: the period the block
// will run at; no run time, no model table. A stop a block requests while
// checked says the same as its refusal, which the check returns.
void generator_host_set_period(double seconds) {
  orvel_host_set_sampling_period(seconds);
  orvel_host_clear_stop();
}
}  // namespace orvel::gen
