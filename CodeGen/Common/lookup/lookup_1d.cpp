// 1-D lookup table: n breakpoints x (strictly increasing, checked at init)
// and n values y; linear interpolation between breakpoints. Outside the
// breakpoints (intPar[1]): 0 clip to the end value, 1 extrapolate along the
// end segment. A NaN input gives NaN; an infinite input gives the end value
// when clipping or the segment is flat, and an infinite value otherwise.
// Search: the last interval first, then binary search (interval_search.hpp).

#include "blocks.h"
#include "orvel_laws.h"
#include "block_io.hpp"
#include "block_params.hpp"
#include "interval_search.hpp"

namespace {

constexpr const char* kType = "lookup_1d";
enum IntSlot { kCount, kEnds, kIntCount };

struct State {
  int hint = 0;
};

void inout(python_block* b) {
  orvel::out(b, 0) = orvel_law_lookup_1d(orvel::in(b, 0), b->realPar, b->intPar[kCount],
                                         b->intPar[kEnds] != 0, &orvel::params::state<State>(b).hint);
}

// The checks of init, which also answer FLAG_CHECK on their own.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  using namespace orvel::params;
  const Checks check{b, kType, Wording::kField};
  if (!check.int_count(kIntCount) || !check.ports(1, 1)) return false;
  const int n = b->intPar[kCount];
  if (n < 2) {
    refuse(b, kType, "n: needs at least 2 breakpoints, is %d", n);
    return false;
  }
  if (!check.mode(kEnds, "ends", 2) || !check.real_count(2 * n)) return false;
  return check.increasing(b->realPar, n, "x") && check.all_finite(b->realPar + n, n, "y");
}
ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
  using namespace orvel::params;
  const Checks check{b, kType, Wording::kField};
  check.make_state<State>();
}

ORVEL_INIT_ROUTINE void end(python_block* b) { orvel::params::free_state<State>(b); }

}  // namespace

extern "C" void lookup_1d(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
