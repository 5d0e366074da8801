#include "block_params.hpp"
#include "blocks.h"
#include "orvel_laws.h"
#include "block_io.hpp"

namespace {

using orvel::out;

// The value is written in every phase, so later blocks see it already
// during the init pass.
void inout(python_block* b) { out(b, 0) = orvel_law_constant(b->realPar[0]); }
constexpr const char* kType = "constant";

// The slots and ports init and the output step read; also answers
// FLAG_CHECK.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  return orvel::params::check_layout(b, kType, {1, 0, 0, 1});
}
ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
  inout(b);
}
void end(python_block* b) { inout(b); }

}  // namespace

extern "C" void constant(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
