// Ramp: the initial output until the start time, then initial + slope *
// (T - start), T the model time.
#include "block_io.hpp"
#include "blocks.h"
#include "block_params.hpp"

namespace {

constexpr const char* kType = "ramp";
enum Real { kSlope, kStart, kInitial, kRealCount };

void inout(python_block* b) {
  const double* p = b->realPar;
  const double t = get_run_time();
  orvel::out(b, 0) = t < p[kStart] ? p[kInitial] : p[kInitial] + p[kSlope] * (t - p[kStart]);
}
// The checks of init, which also answer FLAG_CHECK on their own.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  const orvel::params::Checks check{b, kType, orvel::params::Wording::kSentence};
  return check.counts(kRealCount, 0) && check.ports(0, 1) &&
         check.finite(kSlope, "slope") &&
         check.finite(kStart, "start") &&
         check.finite(kInitial, "initial");
}
ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (check(b)) inout(b);
}
void end(python_block*) {}

}  // namespace

extern "C" void ramp(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
