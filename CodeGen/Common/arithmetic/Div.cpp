/*
 * Writes the quotient of two inputs, on output calls only.
 */
#include "blocks.h"
#include "orvel_laws.h"
#include "block_io.hpp"

namespace {

using orvel::in;
using orvel::out;

void inout(python_block* b) {
  orvel_law_div(in(b, 0), in(b, 1), &out(b, 0));  // 0/0 is 1; another zero divisor keeps y
}
// Leaves y unwritten, so 5/0 at the first step keeps whatever the signal already held.
void init(python_block*) {}
void end(python_block*) {}

}  // namespace

extern "C" void Div(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
