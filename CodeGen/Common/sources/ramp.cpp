// Ramp: the initial output until the start time, then initial + slope *
// (T - start), T the model time.
#include "block_io.hpp"
#include "blocks.h"
#include "param_checks.hpp"

namespace {

constexpr const char* kType = "ramp";
enum Real { kSlope, kStart, kInitial, kRealCount };

void inout(python_block* b) {
  const double* p = b->realPar;
  const double t = get_run_time();
  orvel::out(b, 0) = t < p[kStart] ? p[kInitial] : p[kInitial] + p[kSlope] * (t - p[kStart]);
}
ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!orvel::expect_counts(b, kType, kRealCount, 0) || !orvel::expect_ports(b, kType, 0, 1) ||
      !orvel::expect_finite(b, kType, kSlope, "slope") ||
      !orvel::expect_finite(b, kType, kStart, "start") ||
      !orvel::expect_finite(b, kType, kInitial, "initial"))
    return;
  inout(b);
}
void end(python_block*) {}

}  // namespace

extern "C" void ramp(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
