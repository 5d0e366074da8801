/*
 * Writes the sum of two inputs in the init, output and end passes alike.
 */
#include "blocks.h"
#include "orvel_laws.h"
#include "block_io.hpp"

namespace {

using orvel::in;
using orvel::out;

void inout(python_block* b) { out(b, 0) = orvel_law_addition(in(b, 0), in(b, 1)); }
// An input written later in the init pass is missed until the next call.
void init(python_block* b) { inout(b); }
void end(python_block* b) { inout(b); }

}  // namespace

extern "C" void addition(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
