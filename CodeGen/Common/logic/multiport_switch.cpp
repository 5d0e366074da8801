// Multiport switch: input 0 is the control, inputs 1..nin-1 the data. The
// control, rounded to the nearest integer (halves away from zero), names the
// data input counted from intPar[0] (1: the first data input is selected by
// 1). A control below the range selects the first data input, one above it or
// NaN the last.

#include "blocks.h"
#include "orvel_laws.h"
#include "block_io.hpp"
#include "block_params.hpp"

namespace {

constexpr const char* kType = "multiport_switch";
enum IntSlot { kFirstIndex, kIntCount };

void inout(python_block* b) {
  const int port = orvel_law_multiport_port(orvel::in(b, 0), b->intPar[kFirstIndex], b->nin - 1);
  orvel::out(b, 0) = orvel::in(b, 1 + port);
}

// The checks of init, which also answer FLAG_CHECK on their own.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  using namespace orvel::params;
  const Checks check{b, kType, Wording::kField};
  return check.int_count(kIntCount) && check.real_count(0) && check.inputs_at_least(2) &&
         check.outputs(1);
}
ORVEL_INIT_ROUTINE void init(python_block* b) { check(b); }

void end(python_block*) {}

}  // namespace

extern "C" void multiport_switch(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
