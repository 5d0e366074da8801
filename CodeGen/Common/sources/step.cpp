// Step: the initial value before the step time, the final value from it on.
#include "block_io.hpp"
#include "blocks.h"
#include "param_checks.hpp"

namespace {

constexpr const char* kType = "step";
enum Real { kTime, kInitial, kFinal, kRealCount };

void inout(python_block* b) {
  const double* p = b->realPar;
  // The step is taken in the period whose model time reaches the step time.
  orvel::out(b, 0) = get_run_time() < p[kTime] ? p[kInitial] : p[kFinal];
}
ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!orvel::expect_counts(b, kType, kRealCount, 0) || !orvel::expect_ports(b, kType, 0, 1) ||
      !orvel::expect_not_nan(b, kType, kTime, "time") ||
      !orvel::expect_finite(b, kType, kInitial, "initial") ||
      !orvel::expect_finite(b, kType, kFinal, "final"))
    return;
  inout(b);
}
void end(python_block*) {}

}  // namespace

extern "C" void step(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
