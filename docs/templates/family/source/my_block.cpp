// my_block: one line on what the block computes.
//   inputs:  u0 ...
//   outputs: y0 ...
//   realPar: [0] gain ...      intPar: none      str: none
#include "blocks.h"  // declares my_block: the compiler checks the definition
#include "block_io.hpp"
#include "block_params.hpp"  // init-time checks and refusals, per-block state

namespace {

using orvel::in;
using orvel::out;

constexpr const char* kType = "my_block";
// Parameter slots by name, never raw indices.
enum RealSlot { kGain = 0, kRealCount };

void inout(python_block* b) { out(b, 0) = b->realPar[kGain] * in(b, 0); }
// Checks the parameters (a refusal names the block and the parameter and
// ends the program before the first period) and acquires what the block
// needs behind ptrPar. Out of line, so the dispatcher stays a short jump.
ORVEL_INIT_ROUTINE void init(python_block* b) {
  const orvel::params::Checks check{b, kType, orvel::params::Wording::kSentence};
  if (!check.counts(kRealCount, 0) || !check.finite(kGain, "gain")) return;
}
void end(python_block*) {}   // release what init acquired

}  // namespace

extern "C" void my_block(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
