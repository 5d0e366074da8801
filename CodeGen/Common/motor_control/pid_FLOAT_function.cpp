#include <cstdint>

#include "blocks.h"
#include "block_io.hpp"
#include "decimation.hpp"
#include "fixed_point.hpp"
#include "motor_control_laws.hpp"

namespace {

using orvel::in;
using orvel::out;

// Decimated PID: the law runs once every 10 * N output calls and the output
// is held in between. The regulator's state lives in its own parameters, so a
// run starts where the model left it.
void inout(python_block* b) {
  double* p = b->realPar;
  const double error = in(b, 0);
  const double Kp = p[0], Ki = p[1], Kd = p[2], min_val = p[3], max_val = p[4];
  double error_last = p[5], integral_sum = p[6], mem_out = p[7];
  const std::int32_t fs_div = orvel::fixed::wrap_mul(10, b->intPar[0]);
  std::int32_t cpt = b->intPar[1];

  if (orvel::law_runs(cpt, fs_div)) {
    const double action =
        orvel::laws::pid_float_law(error, Kp, Ki, Kd, min_val, max_val, error_last, integral_sum);
    out(b, 0) = action;
    mem_out = action;
    cpt = 0;
  } else {
    out(b, 0) = mem_out;
    cpt = orvel::count_hold(cpt);
  }
  p[5] = error_last;
  p[6] = integral_sum;
  p[7] = mem_out;
  b->intPar[1] = cpt;
}
void init(python_block*) {}
void end(python_block*) {}

}  // namespace

extern "C" void pid_FLOAT_function(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
