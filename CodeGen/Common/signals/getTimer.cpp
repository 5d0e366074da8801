/*
 * Outputs the model time on port 0 in every output phase; init and end leave the block untouched.
 */
#include "blocks.h"
#include "block_io.hpp"

namespace {

void inout(python_block* b) { orvel::out(b, 0) = get_run_time(); }
void init(python_block*) {}
void end(python_block*) {}

}  // namespace

extern "C" void getTimer(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
