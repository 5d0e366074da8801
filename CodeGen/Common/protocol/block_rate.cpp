#include "pyblock.h"

namespace {
// Set and read on the model's thread, around one block's init.
int rate = 1;
}  // namespace

extern "C" void orvel_set_block_rate(int every) { rate = every > 1 ? every : 1; }
extern "C" int orvel_block_rate(void) { return rate; }
