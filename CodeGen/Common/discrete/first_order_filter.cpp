// First-order low-pass filter 1/(tau s + 1), discretised exactly for an input
// held over each period (zero-order hold):
//   y(k) = x(k),   x(k+1) = x(k) + a (u(k) - x(k)),   a = 1 - exp(-T/tau).
// The output does not depend on the input of the same period, so the filter
// can close a loop. tau = 0 makes it a unit delay. A step of height h from
// x0 = 0 gives h (1 - exp(-k T / tau)) at period k. A live change of tau
// recomputes a at the next update. A NaN input makes the state NaN for good.

#include "blocks.h"
#include "orvel_laws.h"
#include "block_io.hpp"
#include "block_params.hpp"

namespace {

constexpr const char* kType = "first_order_filter";
enum RealSlot { kTimeConstant, kInitial, kRealCount };

using State = orvel_first_order_filter_state;

void inout(python_block* b) {
  orvel::out(b, 0) = orvel_law_first_order_filter_output(&orvel::params::state<State>(b));
}

void update(python_block* b) {
  orvel_law_first_order_filter_update(&orvel::params::state<State>(b), b->realPar[kTimeConstant],
                                      orvel::in(b, 0));
}

// The checks of init, which also answer FLAG_CHECK on their own.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  using namespace orvel::params;
  const Checks check{b, kType, Wording::kField};
  if (!check.real_count(kRealCount) || !check.ports(1, 1)) return false;
  return check.finite_not_negative(kTimeConstant, "tau") && check.finite(kInitial, "x0");
}
ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
  using namespace orvel::params;
  const Checks check{b, kType, Wording::kField};
  const double tau = b->realPar[kTimeConstant];
  State* st = check.make_state<State>();
  if (st == nullptr) return;
  st->step = get_Tsamp();
  st->tau = tau;
  st->a = orvel_law_smoothing(tau, st->step);
  st->x = b->realPar[kInitial];
}

ORVEL_INIT_ROUTINE void end(python_block* b) { orvel::params::free_state<State>(b); }

}  // namespace

extern "C" void first_order_filter(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_UPDATE) update(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
