/*
 * Rotates a 16-bit alpha/beta pair into d and q, with the Q15 sine on the third input and the
 * cosine on the fourth; output and update calls compute alike.
 */
#include "blocks.h"
#include "block_io.hpp"
#include "fixed_point.hpp"

namespace {

using namespace orvel::fixed;
using orvel::in;
using orvel::out;

// Both outputs are bounded to +-32767: -32768 is never produced.
void inout(python_block* b) {
  const std::int16_t alpha = to_int16(in(b, 0)), beta = to_int16(in(b, 1));
  const std::int16_t s = to_int16(in(b, 2)), c = to_int16(in(b, 3));
  // The sum can leave the 16-bit range: alpha = beta = 30000 with s = c = 23170 gives roughly
  // 42400, which the clamp cuts to 32767.
  const std::int32_t d = q15_mul(alpha, c) + q15_mul(beta, s);
  const std::int32_t q = q15_mul(beta, c) - q15_mul(alpha, s);
  out(b, 0) = clamp(d, -32767, 32767);
  out(b, 1) = clamp(q, -32767, 32767);
}
void update(python_block* b) { inout(b); }
void init(python_block*) {}
void end(python_block*) {}

}  // namespace

extern "C" void park_transf_INT16_function(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_UPDATE) update(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
