// Step: the initial value before the step time, the final value from it on.
#include "block_io.hpp"
#include "blocks.h"
#include "block_params.hpp"

namespace {

constexpr const char* kType = "step";
enum Real { kTime, kInitial, kFinal, kRealCount };

void inout(python_block* b) {
  const double* p = b->realPar;
  // The step is taken in the period whose model time reaches the step time.
  orvel::out(b, 0) = get_run_time() < p[kTime] ? p[kInitial] : p[kFinal];
}
// The checks of init, which also answer FLAG_CHECK on their own.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  const orvel::params::Checks check{b, kType, orvel::params::Wording::kSentence};
  return check.counts(kRealCount, 0) && check.ports(0, 1) &&
         check.not_nan(kTime, "time") &&
         check.finite(kInitial, "initial") &&
         check.finite(kFinal, "final");
}
ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (check(b)) inout(b);
}
void end(python_block*) {}

}  // namespace

extern "C" void step(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
