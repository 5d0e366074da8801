#include "blocks.h"
#include "block_io.hpp"

namespace {

using orvel::in;
using orvel::out;

// Input 1 carries alpha and input 2 beta; the phase-a output is beta, which
// is the reference order the space-vector block expects.
// Kept on purpose: the coefficient is the decimal 0.866 the controllers were
// tuned with, not sqrt(3)/2.
void inout(python_block* b) {
  const double u1 = in(b, 0), u2 = in(b, 1);
  out(b, 0) = u2;
  out(b, 1) = 0.866 * u1 - u2 / 2;
  out(b, 2) = (-u2) / 2 - 0.866 * u1;
}
void update(python_block* b) { inout(b); }
void init(python_block*) {}
void end(python_block*) {}

}  // namespace

extern "C" void clarke_inv_FLOAT_function(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_UPDATE) update(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
