#include "generator_host.hpp"

#include "orvel_host.h"

namespace orvel::gen {

// The generator configures the library's services as the host of the blocks
// it checks. Nothing runs: a stop request a block made while it was checked
// is forgotten before the next check (its check says the same in its
// refusal).
void generator_host_set_period(double seconds) {
  orvel_host_clear_stop();
  orvel_host_set_sampling_period(seconds);
}

}  // namespace orvel::gen
