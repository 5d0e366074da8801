// Zero-order hold at M times the model's period: the input is sampled at
// periods 0, M, 2M, ... and the output holds it for M periods in between. The
// period count advances in the update, so the output call alone never moves
// the sampling instants. M = 1 passes the input through.
#include "blocks.h"
#include "orvel_laws.h"
#include "block_io.hpp"
#include "block_params.hpp"

namespace {

constexpr const char* kType = "zero_order_hold";
enum IntSlot { kMultiple, kIntCount };

using State = orvel_zero_order_hold_state;

void inout(python_block* b) {
  orvel::out(b, 0) = orvel_law_zero_order_hold_output(&orvel::params::state<State>(b), orvel::in(b, 0));
}

void update(python_block* b) {
  orvel_law_zero_order_hold_update(&orvel::params::state<State>(b), b->intPar[kMultiple]);
}

// The checks of init, which also answer FLAG_CHECK on their own.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  using namespace orvel::params;
  const Checks check{b, kType, Wording::kField};
  if (!check.int_count(kIntCount) || !check.real_count(0) || !check.ports(1, 1)) return false;
  return check.int_at_least(kMultiple, "M", 1);
}
ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
  using namespace orvel::params;
  const Checks check{b, kType, Wording::kField};
  check.make_state<State>();
}

ORVEL_INIT_ROUTINE void end(python_block* b) { orvel::params::free_state<State>(b); }

}  // namespace

extern "C" void zero_order_hold(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_UPDATE) update(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
