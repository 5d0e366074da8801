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
// The checks of init, which also answer FLAG_CHECK on their own: they open
// nothing, make no state and write nothing. A refusal names the block
// instance and the parameter; the start then ends after this block.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  const orvel::params::Checks check{b, kType, orvel::params::Wording::kSentence};
  return check.counts(kRealCount, 0) && check.finite(kGain, "gain");
}
// Acquires what the block needs behind ptrPar, after its checks. A device
// that cannot be had: its message, what was opened released, then
// orvel::fail_start(status) (private/open_failure.hpp); never exit. Out of
// line, so the dispatcher stays a short jump.
ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
}
void end(python_block*) {}   // release what init acquired

}  // namespace

extern "C" void my_block(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
