/*
 * Hands four inputs to the inverse Park law and writes its two results, on output and update
 * calls.
 */
#include "blocks.h"
#include "orvel_laws.h"
#include "block_io.hpp"

namespace {

using orvel::in;
using orvel::out;

void inout(python_block* b) {
  // Holds both results until every input is read, whereas inverse_park writes its first output
  // before rereading.
  double ab[2];
  orvel_law_inverse_park(in(b, 0), in(b, 1), in(b, 2), in(b, 3), ab);
  out(b, 0) = ab[0];
  out(b, 1) = ab[1];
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
