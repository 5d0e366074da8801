#include "blocks.h"
#include "orvel_laws.h"
#include "block_io.hpp"

namespace {

using orvel::out;

// The value is written in every phase, so later blocks see it already
// during the init pass.
void inout(python_block* b) { out(b, 0) = orvel_law_constant(b->realPar[0]); }
void init(python_block* b) { inout(b); }
void end(python_block* b) { inout(b); }

}  // namespace

extern "C" void constant(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
