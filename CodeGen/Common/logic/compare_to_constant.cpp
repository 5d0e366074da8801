// Compare to constant y = (u OP c) as 1 or 0; OP by intPar[0] as in the
// relational block (0 ==, 1 !=, 2 <, 3 <=, 4 >, 5 >=), c = realPar[0], not
// NaN. A NaN input gives 0 for every operator except != (1).
#include "blocks.h"
#include "orvel_laws.h"
#include "block_io.hpp"
#include "block_params.hpp"
#include "relations.hpp"

namespace {

constexpr const char* kType = "compare_to_constant";
enum IntSlot { kOperator, kIntCount };
enum RealSlot { kConstant, kRealCount };

void inout(python_block* b) {
  orvel::out(b, 0) = orvel_law_relation(b->intPar[kOperator], orvel::in(b, 0), b->realPar[kConstant]);
}

// The checks of init, which also answer FLAG_CHECK on their own.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  using namespace orvel::params;
  const Checks check{b, kType, Wording::kField};
  if (!check.int_count(kIntCount) || !check.real_count(kRealCount) || !check.ports(1, 1))
    return false;
  return check.mode(kOperator, "operator", orvel::logic::kRelationCount) &&
         check.not_nan(kConstant, "c");
}
ORVEL_INIT_ROUTINE void init(python_block* b) { check(b); }

void end(python_block*) {}

}  // namespace

extern "C" void compare_to_constant(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
