#include "blocks.h"
#include "block_io.hpp"

namespace {

// The stored value lives in realPar[0]: the model's initial condition first,
// then the input of the previous update.
void inout(python_block* b) { orvel::out(b, 0) = b->realPar[0]; }
void update(python_block* b) { b->realPar[0] = orvel::in(b, 0); }
void init(python_block*) {}
void end(python_block*) {}

}  // namespace

extern "C" void unitDelay(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_UPDATE) update(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
