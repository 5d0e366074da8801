/*
 * Feeds three inputs to the inverter law and writes its three results, on output and update calls
 * alike.
 */
#include "blocks.h"
#include "orvel_laws.h"
#include "block_io.hpp"

namespace {

using orvel::in;
using orvel::out;

// Ideal three-phase inverter on a star-connected load (orvel_law_inverter).
void inout(python_block* b) {
  // The results wait here until all inputs are read, so an output may share an input's signal.
  double v[3];
  orvel_law_inverter(in(b, 0), in(b, 1), in(b, 2), v);
  out(b, 0) = v[0];
  out(b, 1) = v[1];
  out(b, 2) = v[2];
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
