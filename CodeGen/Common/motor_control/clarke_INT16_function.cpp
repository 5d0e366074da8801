/*
 * Computes alpha and beta from two 16-bit currents in Q15 integer arithmetic, on output and update
 * calls alike.
 */
#include "blocks.h"
#include "block_io.hpp"
#include "fixed_point.hpp"

namespace {

using namespace orvel::fixed;
using orvel::in;
using orvel::out;

// 18907 is 0.577 in Q15 (the controllers' 1/sqrt(3)), not the rounded 18919.
void inout(python_block* b) {
  const std::int16_t a = to_int16(in(b, 0)), bb = to_int16(in(b, 1));
  std::int32_t t = 2 * bb + a;
  t = t * 18907;  // at most 3 * 32768 * 18907, inside 32 bits
  // The shift rounds down: a = 0, bb = -1 gives t = -37814 and beta -2.
  t = t >> 15;
  out(b, 0) = a;
  // Needed because a = bb = 32767 gives 56719 here.
  out(b, 1) = clamp(t, -32768, 32767);
}
void update(python_block* b) { inout(b); }
void init(python_block*) {}
void end(python_block*) {}

}  // namespace

extern "C" void clarke_INT16_function(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_UPDATE) update(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
