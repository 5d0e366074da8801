// Relay with hysteresis: switches on when the input reaches on_point
// (u >= on_point), off when it falls to off_point (u <= off_point), and
// keeps its state in between; on_point >= off_point. Outputs on_value or
// off_value. A NaN input keeps the state.
#include "block_io.hpp"
#include "blocks.h"
#include "param_checks.hpp"

namespace {

constexpr const char* kType = "relay";
enum Real { kOnPoint, kOffPoint, kOnValue, kOffValue, kRealCount };
enum Int { kInitialOn, kIntCount };

struct State {
  bool on = false;
};

void inout(python_block* b) {
  auto& s = orvel::state<State>(b);
  const double* p = b->realPar;
  const double u = orvel::in(b, 0);
  if (u >= p[kOnPoint]) s.on = true;
  else if (u <= p[kOffPoint]) s.on = false;
  orvel::out(b, 0) = s.on ? p[kOnValue] : p[kOffValue];
}
ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!orvel::expect_counts(b, kType, kRealCount, kIntCount) || !orvel::expect_ports(b, kType, 1, 1) ||
      !orvel::expect_not_nan(b, kType, kOnPoint, "on_point") ||
      !orvel::expect_not_nan(b, kType, kOffPoint, "off_point") ||
      !orvel::expect_finite(b, kType, kOnValue, "on_value") ||
      !orvel::expect_finite(b, kType, kOffValue, "off_value"))
    return;
  const double* p = b->realPar;
  if (p[kOnPoint] < p[kOffPoint])
    return orvel::refuse(kType, "parameter on_point (realPar[0]) = %g is below off_point (realPar[1]) = %g",
                         p[kOnPoint], p[kOffPoint]);
  const int initial = b->intPar[kInitialOn];
  if (initial != 0 && initial != 1)
    return orvel::refuse(kType, "parameter initial (intPar[0]) is %d, 0 (off) or 1 (on) is needed", initial);
  State* s = orvel::make_state<State>(b, kType);
  if (s == nullptr) return;
  s->on = initial == 1;
  orvel::out(b, 0) = s->on ? p[kOnValue] : p[kOffValue];
}
void end(python_block* b) { orvel::free_state<State>(b); }

}  // namespace

extern "C" void relay(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
