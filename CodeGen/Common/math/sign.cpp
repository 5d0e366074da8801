// Sign of every input: 1 above zero, -1 below, 0 for +0 and -0; NaN stays NaN.
#include "block_io.hpp"
#include "blocks.h"
#include "orvel_laws.h"
#include "block_params.hpp"

namespace {

constexpr const char* kType = "sign";

void inout(python_block* b) {
  for (int i = 0; i < b->nin; ++i) {
    orvel::out(b, i) = orvel_law_sign(orvel::in(b, i));
  }
}
// The checks of init, which also answer FLAG_CHECK on their own.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  const orvel::params::Checks check{b, kType, orvel::params::Wording::kSentence};
  return check.counts(0, 0) && check.elementwise();
}
ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (check(b)) inout(b);
}
void end(python_block*) {}

}  // namespace

extern "C" void sign(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
