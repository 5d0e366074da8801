// Two-way switch: y = u0 when the control input u1 passes the criterion,
// u2 otherwise. Criterion by intPar[0]: 0 u1 >= threshold, 1 u1 > threshold,
// 2 u1 != 0 (threshold unused). A NaN control selects u2 under 0 and 1 and
// u0 under 2 (NaN is non-zero).
#include "blocks.h"
#include "orvel_laws.h"
#include "block_io.hpp"
#include "block_params.hpp"

namespace {

constexpr const char* kType = "switch_block";
enum RealSlot { kThreshold, kRealCount };
enum IntSlot { kCriterion, kIntCount };
enum Criterion { kAtLeast, kAbove, kNonZero, kCriterionCount };

void inout(python_block* b) {
  const bool first = orvel_law_switch_first(b->intPar[kCriterion], orvel::in(b, 1), b->realPar[kThreshold]);
  orvel::out(b, 0) = orvel::in(b, first ? 0 : 2);
}

// The checks of init, which also answer FLAG_CHECK on their own.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  using namespace orvel::params;
  const Checks check{b, kType, Wording::kField};
  if (!check.int_count(kIntCount) || !check.real_count(kRealCount) || !check.ports(3, 1))
    return false;
  return check.mode(kCriterion, "criterion", kCriterionCount) &&
         check.not_nan(kThreshold, "threshold");
}
ORVEL_INIT_ROUTINE void init(python_block* b) { check(b); }

void end(python_block*) {}

}  // namespace

extern "C" void switch_block(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
