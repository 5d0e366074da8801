#include "blocks.h"
#include "orvel_laws.h"
#include "block_io.hpp"

namespace {

using orvel::in;
using orvel::out;

// The angle is a fraction of a turn offset by half a turn, so u = 0.5 is
// angle 0. The factor is 2 * pi as a double literal.
void inout(python_block* b) { out(b, 0) = orvel_law_cos_turn(in(b, 0)); }
void init(python_block*) {}
void end(python_block*) {}

}  // namespace

extern "C" void cos_FLOAT_function(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
