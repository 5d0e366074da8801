// Relay with hysteresis: switches on when the input reaches on_point
// (u >= on_point), off when it falls to off_point (u <= off_point), and
// keeps its state in between; on_point >= off_point. Outputs on_value or
// off_value. A NaN input keeps the state.
#include "block_io.hpp"
#include "blocks.h"
#include "block_params.hpp"

namespace {

constexpr const char* kType = "relay";
enum Real { kOnPoint, kOffPoint, kOnValue, kOffValue, kRealCount };
enum Int { kInitialOn, kIntCount };

struct State {
  bool on = false;
};

void inout(python_block* b) {
  auto& s = orvel::params::state<State>(b);
  const double* p = b->realPar;
  const double u = orvel::in(b, 0);
  if (u >= p[kOnPoint]) s.on = true;
  else if (u <= p[kOffPoint]) s.on = false;
  orvel::out(b, 0) = s.on ? p[kOnValue] : p[kOffValue];
}
// The checks of init, which also answer FLAG_CHECK on their own.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  const orvel::params::Checks check{b, kType, orvel::params::Wording::kSentence};
  if (!check.counts(kRealCount, kIntCount) || !check.ports(1, 1) ||
      !check.not_nan(kOnPoint, "on_point") ||
      !check.not_nan(kOffPoint, "off_point") ||
      !check.finite(kOnValue, "on_value") ||
      !check.finite(kOffValue, "off_value"))
    return false;
  const double* p = b->realPar;
  if (p[kOnPoint] < p[kOffPoint]) {
    orvel::params::refuse(b, kType, "parameter on_point (realPar[0]) = %g is below off_point (realPar[1]) = %g",
                          p[kOnPoint], p[kOffPoint]);
    return false;
  }
  const int initial = b->intPar[kInitialOn];
  if (initial != 0 && initial != 1) {
    orvel::params::refuse(b, kType, "parameter initial (intPar[0]) is %d, 0 (off) or 1 (on) is needed", initial);
    return false;
  }
  return true;
}
ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
  const orvel::params::Checks check{b, kType, orvel::params::Wording::kSentence};
  State* s = check.make_state<State>();
  if (s == nullptr) return;
  s->on = b->intPar[kInitialOn] == 1;
  const double* p = b->realPar;
  orvel::out(b, 0) = s->on ? p[kOnValue] : p[kOffValue];
}
ORVEL_INIT_ROUTINE void end(python_block* b) { orvel::params::free_state<State>(b); }

}  // namespace

extern "C" void relay(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
