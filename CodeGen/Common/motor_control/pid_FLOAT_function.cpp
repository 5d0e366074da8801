#include "blocks.h"
#include "orvel_laws.h"
#include "block_io.hpp"

namespace {

using orvel::in;
using orvel::out;

// Decimated PID: the law runs once every 10 * N output calls and the output
// is held in between. The regulator's state lives in its own parameters, so a
// run starts where the model left it.
void inout(python_block* b) {
  out(b, 0) = orvel_law_pid_float_decimated(in(b, 0), b->realPar, b->intPar);
}
void init(python_block*) {}
void end(python_block*) {}

}  // namespace

extern "C" void pid_FLOAT_function(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
