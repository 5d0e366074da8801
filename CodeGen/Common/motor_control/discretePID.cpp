#include "block_params.hpp"
#include "blocks.h"
#include "block_io.hpp"
#include "pid_limit.hpp"

namespace {

using orvel::in;
using orvel::out;

// Plain PID computed on every output call: no decimation, and the integral
// gain is not scaled by Kp. The last error and the integral sum live in the
// block's own parameters.
void inout(python_block* b) {
  double* p = b->realPar;
  const double error = in(b, 0);
  const double Kp = p[0], Ki = p[1], Kd = p[2], min_val = p[3], max_val = p[4];
  double error_last = p[5], integral_sum = p[6];
  if (Ki == 0) integral_sum = 0;
  else integral_sum = error * Ki + integral_sum;
  double action = (error - error_last) * Kd + (Kp * error + integral_sum);
  error_last = error;
  action = orvel::limit_with_back_calculation(action, min_val, max_val, integral_sum);
  p[5] = error_last;
  p[6] = integral_sum;
  out(b, 0) = action;
}
constexpr const char* kType = "discretePID";

// The slots and ports init and the output step read; also answers
// FLAG_CHECK.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  return orvel::params::check_layout(b, kType, {7, 0, 1, 1});
}
ORVEL_INIT_ROUTINE void init(python_block* b) { check(b); }
void end(python_block*) {}

}  // namespace

extern "C" void discretePID(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
