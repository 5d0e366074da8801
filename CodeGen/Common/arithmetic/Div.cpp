#include "blocks.h"
#include "block_io.hpp"

namespace {

using orvel::in;
using orvel::out;

void inout(python_block* b) {
  const double num = in(b, 0), den = in(b, 1);
  if (den != 0.0) out(b, 0) = num / den;  // NaN divisors divide too
  else if (num == 0.0) out(b, 0) = 1.0;   // 0/0 is taken as 1
  // otherwise the output keeps its last value
}
void init(python_block*) {}
void end(python_block*) {}

}  // namespace

extern "C" void Div(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
