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
#include "block_io.hpp"
#include "block_params.hpp"

namespace {

constexpr const char* kType = "discrete_integrator";
enum RealSlot { kGain, kInitial, kLower, kUpper, kRealCount };
enum IntSlot { kMethod, kIntCount };
enum Method { kForwardEuler, kBackwardEuler, kTrapezoidal, kMethodCount };

struct State {
  double x = 0;      // state x(k)
  double u = 0;      // input of this period, for the update
  double y = 0;      // output of this period
  bool reset = false;
  double step = 0;   // T, read once at init
};

double clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

void inout(python_block* b) {
  State& st = orvel::params::state<State>(b);
  const double* p = b->realPar;
  st.reset = b->nin > 1 && orvel::in(b, 1) != 0.0;
  if (st.reset) {
    st.y = clamp(p[kInitial], p[kLower], p[kUpper]);
  } else {
    switch (b->intPar[kMethod]) {
      case kForwardEuler: st.y = st.x; break;  // the input is read by the update
      case kBackwardEuler:
        st.u = orvel::in(b, 0);
        st.y = clamp(st.x + p[kGain] * st.step * st.u, p[kLower], p[kUpper]);
        break;
      default:
        st.u = orvel::in(b, 0);
        st.y = clamp(st.x + p[kGain] * st.step * 0.5 * st.u, p[kLower], p[kUpper]);
        break;
    }
  }
  orvel::out(b, 0) = st.y;
}

void update(python_block* b) {
  State& st = orvel::params::state<State>(b);
  const double* p = b->realPar;
  if (st.reset) {
    st.x = st.y;
    return;
  }
  switch (b->intPar[kMethod]) {
    case kForwardEuler:
      st.x = clamp(st.y + p[kGain] * st.step * orvel::in(b, 0), p[kLower], p[kUpper]);
      break;
    case kBackwardEuler: st.x = st.y; break;
    default:
      st.x = clamp(st.y + p[kGain] * st.step * 0.5 * st.u, p[kLower], p[kUpper]);
      break;
  }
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
  st->x = clamp(p[kInitial], p[kLower], p[kUpper]);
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
