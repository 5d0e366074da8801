#include <cstdint>

#include "block_params.hpp"
#include "blocks.h"
#include "block_io.hpp"
#include "decimation.hpp"
#include "fixed_point.hpp"

namespace {

using orvel::out;

// Exercises the regulators' decimation counter alone: output 1 counts the
// completed decimation periods, output 2 shows the position inside the
// current one. Neither the gains (intPar[0], [1]), intPar[2], ui (intPar[4])
// nor the input take part.
void inout(python_block* b) {
  int* p = b->intPar;
  const std::int32_t fs_div = p[3];
  std::int32_t mem_out = p[5], cpt = p[6];

  if (orvel::law_runs(cpt, fs_div)) {
    mem_out = orvel::fixed::wrap_add(mem_out, 1);
    out(b, 0) = mem_out;
    cpt = 0;
  } else {
    out(b, 0) = mem_out;
    cpt = orvel::count_hold(cpt);
  }
  out(b, 1) = cpt;
  p[5] = mem_out;
  p[6] = cpt;
}
constexpr const char* kType = "pid_INT16_test_function";

// The slots and ports init and the output step read; also answers
// FLAG_CHECK.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  return orvel::params::check_layout(b, kType, {0, 7, 1, 2});
}
ORVEL_INIT_ROUTINE void init(python_block* b) { check(b); }
void end(python_block*) {}

}  // namespace

extern "C" void pid_INT16_test_function(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
