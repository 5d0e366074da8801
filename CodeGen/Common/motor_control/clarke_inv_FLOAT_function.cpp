/*
 * Turns an alpha/beta pair back into three phase values in floating point, on output and update
 * calls; init and end write nothing.
 */
#include "blocks.h"
#include "block_io.hpp"
#include "motor_control_laws.hpp"

namespace {

using orvel::in;
using orvel::out;

// Input 1 carries alpha and input 2 beta.
void inout(python_block* b) {
  // The outputs are written only after the law has returned, so they cannot change its inputs.
  double phase[3];
  orvel::laws::inverse_clarke(in(b, 0), in(b, 1), phase);
  out(b, 0) = phase[0];
  out(b, 1) = phase[1];
  out(b, 2) = phase[2];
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
