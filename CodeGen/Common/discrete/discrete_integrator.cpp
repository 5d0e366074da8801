// Discrete integrator y = K * sum(u) T, T the model's sampling period.
// Methods (intPar[0]):
//   0 forward Euler    y(k) = x(k),                     x(k+1) = y(k) + K T u(k)
//   1 backward Euler   y(k) = x(k) + K T u(k),          x(k+1) = y(k)
//   2 trapezoidal      y(k) = x(k) + K T/2 u(k),        x(k+1) = y(k) + K T/2 u(k)
// x(0) = x0. Output and state are held in [lower, upper] (infinite limits:
// none), which keeps the state from winding up beyond a limit. A second input,
// when present, resets: while it is non-zero (NaN included) the output is x0
// and the next period starts over from x0. A NaN input makes output and state
// NaN until a reset.
#include "blocks.h"
#include "orvel_laws.h"
#include "block_io.hpp"
#include "block_params.hpp"

namespace {

constexpr const char* kType = "discrete_integrator";
enum RealSlot { kGain, kInitial, kLower, kUpper, kRealCount };
enum IntSlot { kMethod, kIntCount };
enum Method { kForwardEuler, kBackwardEuler, kTrapezoidal, kMethodCount };

using State = orvel_discrete_integrator_state;

void inout(python_block* b) {
  const bool reset = b->nin > 1 && orvel::in(b, 1) != 0.0;
  orvel::out(b, 0) = orvel_law_discrete_integrator_output(
      &orvel::params::state<State>(b), b->realPar, b->intPar[kMethod], orvel::in(b, 0), reset);
}

void update(python_block* b) {
  orvel_law_discrete_integrator_update(&orvel::params::state<State>(b), b->realPar,
                                       b->intPar[kMethod], orvel::in(b, 0));
}

// The checks of init, which also answer FLAG_CHECK on their own.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  using namespace orvel::params;
  const Checks check{b, kType, Wording::kField};
  if (!check.int_count(kIntCount) || !check.real_count(kRealCount)) return false;
  if (b->nin != 1 && b->nin != 2) {
    refuse(b, kType, "inputs: expects 1 or 2, has %d", b->nin);
    return false;
  }
  if (!check.outputs(1) || !check.mode(kMethod, "method", kMethodCount)) return false;
  return check.finite(kGain, "K") && check.finite(kInitial, "x0") &&
         check.limits(kLower, "lower", kUpper, "upper");
}
ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
  using namespace orvel::params;
  const Checks check{b, kType, Wording::kField};
  State* st = check.make_state<State>();
  if (st == nullptr) return;
  const double* p = b->realPar;
  st->step = get_Tsamp();
  st->x = orvel_law_clamp(p[kInitial], p[kLower], p[kUpper]);
}

ORVEL_INIT_ROUTINE void end(python_block* b) { orvel::params::free_state<State>(b); }

}  // namespace

extern "C" void discrete_integrator(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_UPDATE) update(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
