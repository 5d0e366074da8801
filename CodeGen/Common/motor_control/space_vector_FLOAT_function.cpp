/*
 * Passes three inputs through the shared modulation law and writes its three duties, on the output
 * and update flags alike. The law finishes into a local array before any output is written.
 */
#include "blocks.h"
#include "block_io.hpp"
#include "motor_control_laws.hpp"

namespace {

using orvel::in;
using orvel::out;

void inout(python_block* b) {
  double duty[3];
  orvel::laws::space_vector_duties(in(b, 0), in(b, 1), in(b, 2), duty);
  out(b, 0) = duty[0];
  out(b, 1) = duty[1];
  out(b, 2) = duty[2];
}
void update(python_block* b) { inout(b); }
void init(python_block*) {}
void end(python_block*) {}

}  // namespace

extern "C" void space_vector_FLOAT_function(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_UPDATE) update(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
