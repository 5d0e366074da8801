#include "blocks.h"
#include "orvel_laws.h"
#include "block_io.hpp"

namespace {

using orvel::in;
using orvel::out;

// Division by 2^n on the 32-bit integer value, rounding toward minus
// infinity; the count is taken modulo 32.
void inout(python_block* b) {
  out(b, 0) = orvel_law_shift_right(in(b, 0), b->intPar[0]);
}
void update(python_block* b) { inout(b); }
void init(python_block*) {}
void end(python_block*) {}

}  // namespace

extern "C" void shift_right_function(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_UPDATE) update(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
