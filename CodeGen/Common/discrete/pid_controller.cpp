// Discrete PID controller on the error e (input 0), T the model's period:
//   P(k) = Kp e(k)
//   I(k)   integral term, I(0) = I0, forward Euler: I(k+1) = I(k) + Ki T e(k)
//   D(k) = (Tf D(k-1) + Kd (e(k) - e(k-1))) / (Tf + T)
//          the derivative Kd s / (Tf s + 1), backward Euler; e(-1) = 0 and
//          D(-1) = 0, so a step of the error kicks the derivative. Tf = 0
//          gives the unfiltered D(k) = Kd (e(k) - e(k-1)) / T.
//   v(k) = P + I + D,  y(k) = v(k) held in [lower, upper].
// Anti-windup (intPar[0]):
//   0 none
//   1 clamping: the integral does not move while v is beyond a limit and
//     Ki e pushes it further out
//   2 back-calculation: I(k+1) = I(k) + T (Ki e(k) + Kb (y(k) - v(k)))
// The output call holds e, D and v and changes no state, so it may be
// repeated within a period; the update advances the integral from them. A NaN error makes the output NaN and, through the integral and the
// derivative, keeps it NaN afterwards.
#include "blocks.h"
#include "block_io.hpp"
#include "block_params.hpp"

namespace {

constexpr const char* kType = "pid_controller";
enum RealSlot { kKp, kKi, kKd, kTf, kLower, kUpper, kKb, kI0, kRealCount };
enum IntSlot { kAntiWindup, kIntCount };
enum AntiWindup { kNone, kClamping, kBackCalculation, kAntiWindupCount };

struct State {
  double integral = 0;
  double derivative = 0;     // D(k)
  double last_derivative = 0;  // D(k-1)
  double error = 0;          // e(k)
  double last_error = 0;     // e(k-1)
  double unlimited = 0;      // v(k)
  double output = 0;         // y(k)
  double step = 0;           // T
};

void inout(python_block* b) {
  State& st = orvel::params::state<State>(b);
  const double* p = b->realPar;
  const double e = orvel::in(b, 0);
  st.error = e;
  st.derivative = (p[kTf] * st.last_derivative + p[kKd] * (e - st.last_error)) / (p[kTf] + st.step);
  st.unlimited = p[kKp] * e + st.integral + st.derivative;
  const double v = st.unlimited;
  st.output = v > p[kUpper] ? p[kUpper] : (v < p[kLower] ? p[kLower] : v);
  orvel::out(b, 0) = st.output;
}

void update(python_block* b) {
  State& st = orvel::params::state<State>(b);
  const double* p = b->realPar;
  const double push = p[kKi] * st.error;
  switch (b->intPar[kAntiWindup]) {
    case kClamping:
      if ((st.unlimited > p[kUpper] && push > 0) || (st.unlimited < p[kLower] && push < 0)) break;
      st.integral = st.integral + st.step * push;
      break;
    case kBackCalculation:
      st.integral = st.integral + st.step * (push + p[kKb] * (st.output - st.unlimited));
      break;
    default: st.integral = st.integral + st.step * push; break;
  }
  st.last_error = st.error;
  st.last_derivative = st.derivative;
}

// The checks of init, which also answer FLAG_CHECK on their own.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  using namespace orvel::params;
  const Checks check{b, kType, Wording::kField};
  if (!check.int_count(kIntCount) || !check.real_count(kRealCount) || !check.ports(1, 1))
    return false;
  if (!check.mode(kAntiWindup, "anti_windup", kAntiWindupCount)) return false;
  double step;
  if (!check.sampling_period(step)) return false;
  if (!check.finite(kKp, "Kp") || !check.finite(kKi, "Ki") || !check.finite(kKd, "Kd") ||
      !check.finite(kKb, "Kb") || !check.finite(kI0, "I0"))
    return false;
  return check.finite_not_negative(kTf, "Tf") && check.limits(kLower, "lower", kUpper, "upper");
}

ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
  const orvel::params::Checks check{b, kType, orvel::params::Wording::kField};
  State* st = check.make_state<State>();
  if (st == nullptr) return;
  st->step = get_Tsamp();
  st->integral = b->realPar[kI0];
}

ORVEL_INIT_ROUTINE void end(python_block* b) { orvel::params::free_state<State>(b); }

}  // namespace

extern "C" void pid_controller(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_UPDATE) update(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
