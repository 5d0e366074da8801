#include "blocks.h"
#include "block_io.hpp"
#include "fixed_point.hpp"

namespace {

using namespace orvel::fixed;
using orvel::in;
using orvel::out;

// The inputs are only truncated to 32 bits, not reduced to 16. Input 2 goes
// out unchanged on phase a, fraction included. 28377 is 0.866 in Q15; the
// product with input 1 keeps its low 32 bits, so inputs beyond the Q15 range
// wrap in two's complement instead of overflowing.
void inout(python_block* b) {
  const std::int32_t u1 = to_int32(in(b, 0)), u2 = to_int32(in(b, 1));
  out(b, 0) = in(b, 1);
  const std::int32_t h = u2 >> 1;
  const std::int32_t p = wrap16(wrap_mul(u1, 28377) >> 15);
  out(b, 1) = clamp(p - h, -32767, 32767);
  out(b, 2) = clamp(-h - p, -32767, 32767);
}
void update(python_block* b) { inout(b); }
void init(python_block*) {}
void end(python_block*) {}

}  // namespace

extern "C" void clarke_inv_INT16_function(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_UPDATE) update(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
