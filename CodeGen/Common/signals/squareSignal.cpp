#include <cmath>

#include "block_params.hpp"
#include "blocks.h"
#include "block_io.hpp"

namespace {

using orvel::out;

enum Par { Amp, Period, Width, Bias, Delay };

void inout(python_block* b) {
  const double* p = b->realPar;
  const double t = get_run_time();
  if (p[Delay] > t) {
    out(b, 0) = 0.0;  // zero, not the bias, before the wave starts
    return;
  }
  if (!(p[Period] > 0.0)) {
    out(b, 0) = p[Bias];  // a wave without a positive period stays at its bias
    return;
  }
  double v = (t - p[Delay]) / p[Period];
  // Time elapsed in the current period. std::trunc agrees with a 32-bit
  // truncation wherever that exists and keeps long runs meaningful beyond it.
  v = (v - std::trunc(v)) * p[Period];
  out(b, 0) = p[Width] > v ? p[Amp] + p[Bias] : p[Bias];
}
constexpr const char* kType = "squareSignal";

// The slots and ports init and the output step read; also answers
// FLAG_CHECK.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  return orvel::params::check_layout(b, kType, {5, 0, 0, 1});
}
ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
  out(b, 0) = 0.0;
}
void end(python_block* b) { out(b, 0) = 0.0; }

}  // namespace

extern "C" void squareSignal(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
