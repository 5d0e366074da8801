/*
 * Converts one input to an integer-valued output on both output and update calls; init and end
 * leave the output untouched.
 */
#include "blocks.h"
#include "orvel_laws.h"
#include "block_io.hpp"

namespace {

using orvel::in;
using orvel::out;

// Truncation toward zero; NaN and values outside 32 bits give -2147483648.
void inout(python_block* b) { out(b, 0) = orvel_law_convert_to_int(in(b, 0)); }
void update(python_block* b) { inout(b); }
void init(python_block*) {}
void end(python_block*) {}

}  // namespace

// A flag other than these four falls through and changes nothing.
extern "C" void convert_to_INT_function(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_UPDATE) update(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
