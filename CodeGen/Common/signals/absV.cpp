#include <cmath>

#include "blocks.h"
#include "block_io.hpp"

namespace {

// Clears the sign bit: -0 gives +0 and NaN stays NaN.
void inout(python_block* b) {
  for (int i = 0; i < b->nin; ++i) orvel::out(b, i) = std::fabs(orvel::in(b, i));
}
void init(python_block* b) { inout(b); }
void end(python_block* b) { inout(b); }

}  // namespace

extern "C" void absV(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
