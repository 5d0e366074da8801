#include "blocks.h"
#include "block_io.hpp"

namespace {

using orvel::in;
using orvel::out;

// The running product lives in the output itself, in input order.
void inout(python_block* b) {
  out(b, 0) = 1.0;
  for (int i = 0; i < b->nin; ++i) out(b, 0) = out(b, 0) * in(b, i);
}
void init(python_block* b) { inout(b); }
void end(python_block* b) { inout(b); }

}  // namespace

extern "C" void prod(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
