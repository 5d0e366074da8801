/*
 * Rotates a d/q pair back to alpha and beta, taking the sine and cosine ready-made from the third
 * and fourth inputs.
 */
#include "blocks.h"
#include "block_io.hpp"

namespace {

using orvel::in;
using orvel::out;

void inout(python_block* b) {
  // Copying all four inputs first keeps the second output independent of the first write.
  const double d = in(b, 0), q = in(b, 1), s = in(b, 2), c = in(b, 3);
  out(b, 0) = d * c - q * s;
  out(b, 1) = q * c + d * s;
}
void update(python_block* b) { inout(b); }
void init(python_block*) {}
void end(python_block*) {}

}  // namespace

extern "C" void park_transf_inv_FLOAT_function(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_UPDATE) update(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
