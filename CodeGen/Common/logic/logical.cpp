// Logical operator over the nin inputs, y as 1 or 0; an input is true when it
// is non-zero (NaN is non-zero, so true). Operator by intPar[0]:
// 0 and, 1 or, 2 xor (true when an odd number of inputs is true),
// 3 not (exactly one input), 4 nand, 5 nor.
#include "blocks.h"
#include "orvel_laws.h"
#include "block_io.hpp"
#include "block_params.hpp"
#include "relations.hpp"

namespace {

constexpr const char* kType = "logical";
enum IntSlot { kOperator, kIntCount };
enum Operator { kAnd, kOr, kXor, kNot, kNand, kNor, kOperatorCount };

void inout(python_block* b) {
  int true_count = 0;
  for (int i = 0; i < b->nin; ++i) true_count += orvel_law_is_true(orvel::in(b, i));
  orvel::out(b, 0) = orvel_law_logical(b->intPar[kOperator], b->nin, true_count);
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
