// Relational operator y = (u0 OP u1) as 1 or 0; OP by intPar[0]:
// 0 ==, 1 !=, 2 <, 3 <=, 4 >, 5 >=. With a NaN input every operator gives 0
// except != (1).
#include "blocks.h"
#include "orvel_laws.h"
#include "block_io.hpp"
#include "block_params.hpp"
#include "relations.hpp"

namespace {

constexpr const char* kType = "relational";
enum IntSlot { kOperator, kIntCount };

void inout(python_block* b) {
  orvel::out(b, 0) = orvel_law_relation(b->intPar[kOperator], orvel::in(b, 0), orvel::in(b, 1));
}

// The checks of init, which also answer FLAG_CHECK on their own.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  using namespace orvel::params;
  const Checks check{b, kType, Wording::kField};
  return check.int_count(kIntCount) && check.ports(2, 1) &&
         check.mode(kOperator, "operator", orvel::logic::kRelationCount);
}
ORVEL_INIT_ROUTINE void init(python_block* b) { check(b); }

void end(python_block*) {}

}  // namespace

extern "C" void relational(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
