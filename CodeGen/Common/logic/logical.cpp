// Logical operator over the nin inputs, y as 1 or 0; an input is true when it
// is non-zero (NaN is non-zero, so true). Operator by intPar[0]:
// 0 and, 1 or, 2 xor (true when an odd number of inputs is true),
// 3 not (exactly one input), 4 nand, 5 nor.
#include "blocks.h"
#include "block_io.hpp"
#include "block_params.hpp"
#include "relations.hpp"

namespace {

constexpr const char* kType = "logical";
enum IntSlot { kOperator, kIntCount };
enum Operator { kAnd, kOr, kXor, kNot, kNand, kNor, kOperatorCount };

int true_inputs(python_block* b) {
  int count = 0;
  for (int i = 0; i < b->nin; ++i) count += orvel::in(b, i) != 0.0;
  return count;
}

void inout(python_block* b) {
  const int t = true_inputs(b);
  bool v;
  switch (b->intPar[kOperator]) {
    case kAnd: v = t == b->nin; break;
    case kOr: v = t != 0; break;
    case kXor: v = (t & 1) != 0; break;
    case kNot: v = t == 0; break;
    case kNand: v = t != b->nin; break;
    default: v = t == 0; break;  // nor
  }
  orvel::out(b, 0) = orvel::logic::as_signal(v);
}

// The checks of init, which also answer FLAG_CHECK on their own.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  using namespace orvel::params;
  const Checks check{b, kType, Wording::kField};
  if (!check.int_count(kIntCount) || !check.outputs(1) ||
      !check.mode(kOperator, "operator", kOperatorCount))
    return false;
  return b->intPar[kOperator] == kNot ? check.inputs(1) : check.inputs_at_least(1);
}
ORVEL_INIT_ROUTINE void init(python_block* b) { check(b); }

void end(python_block*) {}

}  // namespace

extern "C" void logical(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
