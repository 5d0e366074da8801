/*
 * Evaluates the back-EMF law on inputs 0 and 1 at each output call and copies its three results to
 * outputs 0 to 2.
 */
#include "blocks.h"
#include "orvel_laws.h"
#include "block_io.hpp"

namespace {

using orvel::out;

// Back-EMF shapes of the three phases (the shifts: orvel_law_back_emf).
void inout(python_block* b) {
  double e[3];
  orvel_law_back_emf(orvel::in(b, 0), orvel::in(b, 1), e);
  out(b, 0) = e[0];
  out(b, 1) = e[1];
  out(b, 2) = e[2];
}
void update(python_block*) {}
// Writes no output, so the first values appear with the first FLAG_OUTPUT call.
void init(python_block*) {}
void end(python_block*) {}

}  // namespace

extern "C" void fem_function(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_UPDATE) update(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
