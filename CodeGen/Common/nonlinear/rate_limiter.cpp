// Rate limiter: the output follows the input but moves by at most
// rising * Tsamp up and falling * Tsamp down per period (rising >= 0,
// falling <= 0, in units per second; +inf / -inf lift a limit). The output
// starts from `initial`. A NaN input, or a step with no defined size
// (infinite input and output of the same sign), keeps the output.
#include "block_io.hpp"
#include "blocks.h"
#include "block_params.hpp"

namespace {

constexpr const char* kType = "rate_limiter";
enum Real { kRising, kFalling, kInitial, kRealCount };

struct State {
  double tsamp = 0;  // the model's sampling period
  double y = 0;      // output held from the last period
};

void inout(python_block* b) {
  auto& s = orvel::params::state<State>(b);
  const double up = b->realPar[kRising] * s.tsamp, down = b->realPar[kFalling] * s.tsamp;
  const double change = orvel::in(b, 0) - s.y;
  if (change > up) s.y += up;
  else if (change < down) s.y += down;
  else if (change == change) s.y += change;
  orvel::out(b, 0) = s.y;
}
// The checks of init, which also answer FLAG_CHECK on their own.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  const orvel::params::Checks check{b, kType, orvel::params::Wording::kSentence};
  if (!check.counts(kRealCount, 0) || !check.ports(1, 1) ||
      !check.not_nan(kRising, "rising") ||
      !check.not_nan(kFalling, "falling") ||
      !check.finite(kInitial, "initial"))
    return false;
  const double* p = b->realPar;
  if (p[kRising] < 0) {
    orvel::params::refuse(b, kType, "parameter rising (realPar[0]) = %g is negative, a rise rate is >= 0", p[kRising]);
    return false;
  }
  if (p[kFalling] > 0) {
    orvel::params::refuse(b, kType, "parameter falling (realPar[1]) = %g is positive, a fall rate is <= 0", p[kFalling]);
    return false;
  }
  return true;
}
ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
  const orvel::params::Checks check{b, kType, orvel::params::Wording::kSentence};
  State* s = check.make_state<State>();
  if (s == nullptr) return;
  s->tsamp = get_Tsamp();
  s->y = b->realPar[kInitial];
  orvel::out(b, 0) = s->y;
}
ORVEL_INIT_ROUTINE void end(python_block* b) { orvel::params::free_state<State>(b); }

}  // namespace

extern "C" void rate_limiter(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
