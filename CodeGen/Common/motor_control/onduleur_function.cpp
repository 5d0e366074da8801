#include "blocks.h"
#include "block_io.hpp"

namespace {

using orvel::in;
using orvel::out;

// Ideal three-phase inverter on a star-connected load: phase-to-neutral
// voltages from the three leg duty cycles. The factor 8 is the bus scale
// the simulation was built for; it is not a parameter.
void inout(python_block* b) {
  const double v1 = in(b, 0), v2 = in(b, 1), v3 = in(b, 2);
  out(b, 0) = 8.0 * ((2 * v1 - v2) - v3);
  out(b, 1) = 8.0 * ((2 * v2 - v1) - v3);
  out(b, 2) = 8.0 * ((-v1 - v2) + 2 * v3);
}
void update(python_block* b) { inout(b); }
void init(python_block*) {}
void end(python_block*) {}

}  // namespace

extern "C" void onduleur_function(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_UPDATE) update(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
