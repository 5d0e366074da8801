#include "block_params.hpp"
#include "blocks.h"
#include "block_io.hpp"

namespace {

// The stored value lives in realPar[0]: the model's initial condition first,
// then the input of the previous update.
void inout(python_block* b) { orvel::out(b, 0) = b->realPar[0]; }
void update(python_block* b) { b->realPar[0] = orvel::in(b, 0); }
constexpr const char* kType = "unitDelay";

// The slots and ports init and the output step read; also answers
// FLAG_CHECK.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  return orvel::params::check_layout(b, kType, {1, 0, 1, 1});
}
ORVEL_INIT_ROUTINE void init(python_block* b) { check(b); }
void end(python_block*) {}

}  // namespace

extern "C" void unitDelay(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_UPDATE) update(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
