#include "blocks.h"
#include "orvel_laws.h"
#include "block_io.hpp"

namespace {

using orvel::in;
using orvel::out;

// Lane by lane: each lane reads its inputs just before writing its output.
void inout(python_block* b) {
  for (int lane = 0; lane < 3; ++lane) out(b, lane) = orvel_law_mult_sub_lane(in(b, 2 * lane), in(b, 2 * lane + 1));
}
void update(python_block* b) { inout(b); }
void init(python_block*) {}
void end(python_block*) {}

}  // namespace

extern "C" void mult_sub_function(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_UPDATE) update(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
