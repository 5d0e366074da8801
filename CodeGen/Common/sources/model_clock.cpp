// Clock: the model time T in seconds, as the main program hands it to the
// period (named model_clock: the C library already has a clock).
#include "block_io.hpp"
#include "blocks.h"
#include "block_params.hpp"

namespace {

constexpr const char* kType = "model_clock";

void inout(python_block* b) { orvel::out(b, 0) = get_run_time(); }
// The checks of init, which also answer FLAG_CHECK on their own.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  const orvel::params::Checks check{b, kType, orvel::params::Wording::kSentence};
  return check.counts(0, 0) && check.ports(0, 1);
}
ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (check(b)) inout(b);
}
void end(python_block*) {}

}  // namespace

extern "C" void model_clock(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
