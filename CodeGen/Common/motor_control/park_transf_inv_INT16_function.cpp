/*
 * Rotates a 16-bit d/q pair back to alpha and beta with Q15 sine and cosine inputs, on output and
 * update calls alike.
 */
#include "blocks.h"
#include "block_io.hpp"
#include "fixed_point.hpp"

namespace {

using namespace orvel::fixed;
using orvel::in;
using orvel::out;

void inout(python_block* b) {
  const std::int16_t d = to_int16(in(b, 0)), q = to_int16(in(b, 1));
  const std::int16_t s = to_int16(in(b, 2)), c = to_int16(in(b, 3));
  // With d = 30000, q = -30000 and s = c = 23170 this reaches roughly 42400, hence 32 bits.
  const std::int32_t alpha = q15_mul(d, c) - q15_mul(q, s);
  const std::int32_t beta = q15_mul(d, s) + q15_mul(q, c);
  // The lower bound here is the full -32768, unlike the forward transform's -32767.
  out(b, 0) = clamp(alpha, -32768, 32767);
  out(b, 1) = clamp(beta, -32768, 32767);
}
void update(python_block* b) { inout(b); }
void init(python_block*) {}
void end(python_block*) {}

}  // namespace

extern "C" void park_transf_inv_INT16_function(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_UPDATE) update(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
