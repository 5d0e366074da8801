// my_block: one line on what the block computes.
//   inputs:  u0 ...
//   outputs: y0 ...
//   realPar: [0] gain ...      intPar: none      str: none
#include "blocks.h"  // declares my_block: the compiler checks the definition
#include "block_io.hpp"

namespace {

using orvel::in;
using orvel::out;

// Parameter slots by name, never raw indices.
enum RealSlot { kGain = 0 };

void init(python_block*) {}  // check parameters, acquire resources (ptrPar)
void inout(python_block* b) { out(b, 0) = b->realPar[kGain] * in(b, 0); }
void end(python_block*) {}   // release what init acquired

}  // namespace

extern "C" void my_block(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
