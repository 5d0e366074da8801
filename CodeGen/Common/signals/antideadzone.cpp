#include "blocks.h"
#include "block_io.hpp"

namespace {

enum Par { upper, lower };

// -0 counts as non-negative; NaN takes the lower offset and stays NaN.
void inout(python_block* b) {
  const double u = orvel::in(b, 0);
  orvel::out(b, 0) = u >= 0 ? u + b->realPar[upper] : u + b->realPar[lower];
}
void init(python_block*) {}
void end(python_block*) {}

}  // namespace

extern "C" void antideadzone(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
