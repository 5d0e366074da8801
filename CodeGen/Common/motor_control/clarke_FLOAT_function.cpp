/*
 * Turns two phase currents into alpha and beta in floating point, on output and update calls
 * alike; init and end leave the outputs untouched.
 */
#include "blocks.h"
#include "block_io.hpp"
#include "motor_control_laws.hpp"

namespace {

using orvel::in;
using orvel::out;

// Two-current form: the third phase is implied by a + b + c = 0.
void inout(python_block* b) {
  // Both inputs are copied first, so writing alpha cannot disturb beta.
  const double a = in(b, 0), bb = in(b, 1);
  out(b, 0) = a;
  out(b, 1) = orvel::laws::clarke_beta(a, bb);
}
void update(python_block* b) { inout(b); }
void init(python_block*) {}
void end(python_block*) {}

}  // namespace

extern "C" void clarke_FLOAT_function(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_UPDATE) update(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
