// Discrete derivative y(k) = K (u(k) - u(k-1)) / T, T the model's sampling
// period; before the first period u(k-1) is the parameter u_init. A NaN or
// infinite input gives a NaN or infinite output for the two periods that see it.
#include "blocks.h"
#include "orvel_laws.h"
#include "block_io.hpp"
#include "block_params.hpp"

namespace {

constexpr const char* kType = "discrete_derivative";
enum RealSlot { kGain, kInitialInput, kRealCount };

using State = orvel_discrete_derivative_state;

void inout(python_block* b) {
  orvel::out(b, 0) = orvel_law_discrete_derivative_output(&orvel::params::state<State>(b),
                                                          orvel::in(b, 0), b->realPar[kGain]);
}

void update(python_block* b) { orvel_law_discrete_derivative_update(&orvel::params::state<State>(b)); }

// The checks of init, which also answer FLAG_CHECK on their own.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  using namespace orvel::params;
  const Checks check{b, kType, Wording::kField};
  if (!check.real_count(kRealCount) || !check.ports(1, 1)) return false;
  if (!check.finite(kGain, "K") || !check.finite(kInitialInput, "u_init"))
    return false;
  double step;
  return check.sampling_period(step);
}
ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
  using namespace orvel::params;
  const Checks check{b, kType, Wording::kField};
  State* st = check.make_state<State>();
  if (st == nullptr) return;
  st->step = get_Tsamp();
  st->previous = b->realPar[kInitialInput];
}

ORVEL_INIT_ROUTINE void end(python_block* b) { orvel::params::free_state<State>(b); }

}  // namespace

extern "C" void discrete_derivative(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_UPDATE) update(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
