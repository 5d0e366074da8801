#include <cstdint>

#include "block_params.hpp"
#include "blocks.h"
#include "block_io.hpp"
#include "decimation.hpp"
#include "fixed_point.hpp"

namespace {

using namespace orvel::fixed;
using orvel::in;

// The decimated PID in 32-bit integers with Q15 gains (32768 = 1.0). All
// products and sums wrap in two's complement, so gains and errors beyond
// the Q15 range give defined, wrapped results.
void inout(python_block* b) {
  int* p = b->intPar;
  const std::int32_t Kp = p[0], Ki = p[1], Kd = p[2], min_val = p[3], max_val = p[4];
  const std::int32_t fs_div = wrap_mul(10, p[5]);
  std::int32_t error_last = p[6], integral_sum = p[7], mem_out = p[8], cpt = p[9];

  if (orvel::law_runs(cpt, fs_div)) {
    const std::int32_t e = to_int32(in(b, 0));
    if (Ki == 0) {
      integral_sum = 0;
    } else {
      const std::int32_t coeff = wrap16(wrap_mul(Kp, Ki) >> 15);
      integral_sum = wrap_add(integral_sum, wrap_mul(coeff, e));
    }
    const std::int32_t up = wrap_mul(e, Kp);
    const std::int32_t ud = wrap_mul(wrap_sub(e, error_last), Kd);
    error_last = e;
    std::int32_t action = wrap16(up >> 15) + wrap16(integral_sum >> 15) + wrap16(ud >> 15);
    // The excess comes out of the Q15-scaled sum in output units, so it
    // shows on the output only after the 15-bit shift.
    if (action > max_val) {
      integral_sum = wrap_sub(integral_sum, wrap_sub(action, max_val));
      action = max_val;
    } else if (action < min_val) {
      integral_sum = wrap_sub(integral_sum, wrap_sub(action, min_val));
      action = min_val;
    }
    orvel::out(b, 0) = action;
    mem_out = action;
    cpt = 0;
  } else {
    orvel::out(b, 0) = mem_out;
    cpt = orvel::count_hold(cpt);
  }
  p[6] = error_last;
  p[7] = integral_sum;
  p[8] = mem_out;
  p[9] = cpt;
}
constexpr const char* kType = "pid_INT16_function";

// The slots and ports init and the output step read; also answers
// FLAG_CHECK.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  return orvel::params::check_layout(b, kType, {0, 10, 1, 1});
}
ORVEL_INIT_ROUTINE void init(python_block* b) { check(b); }
void end(python_block*) {}

}  // namespace

extern "C" void pid_INT16_function(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
