#include "block_params.hpp"
#include "blocks.h"
#include "block_io.hpp"

namespace {

enum Par { upper, lower };

// -0 counts as non-negative; NaN takes the lower offset and stays NaN.
void inout(python_block* b) {
  const double u = orvel::in(b, 0);
  orvel::out(b, 0) = u >= 0 ? u + b->realPar[upper] : u + b->realPar[lower];
}
constexpr const char* kType = "antideadzone";

// The slots and ports init and the output step read; also answers
// FLAG_CHECK.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  return orvel::params::check_layout(b, kType, {2, 0, 1, 1});
}
ORVEL_INIT_ROUTINE void init(python_block* b) { check(b); }
void end(python_block*) {}

}  // namespace

extern "C" void antideadzone(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
