// Pulse generator counted in periods: after a delay of `delay` periods, a
// pulse train of `period` periods whose first `width` periods output the
// amplitude and the rest 0. Counting periods keeps the edges exact.
#include <cstdint>

#include "block_io.hpp"
#include "blocks.h"
#include "block_params.hpp"

namespace {

constexpr const char* kType = "pulse_generator";
enum Real { kAmplitude, kRealCount };
enum Int { kPeriod, kWidth, kDelay, kIntCount };

struct State {
  std::int64_t delay_left = 0;  // periods still to wait before the first pulse
  int phase = 0;                // position within the pulse period
};

void inout(python_block* b) {
  auto& s = orvel::params::state<State>(b);
  if (s.delay_left > 0) {
    --s.delay_left;
    orvel::out(b, 0) = 0;
    return;
  }
  orvel::out(b, 0) = s.phase < b->intPar[kWidth] ? b->realPar[kAmplitude] : 0.0;
  if (++s.phase == b->intPar[kPeriod]) s.phase = 0;
}
// The checks of init, which also answer FLAG_CHECK on their own.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  const orvel::params::Checks check{b, kType, orvel::params::Wording::kSentence};
  if (!check.counts(kRealCount, kIntCount) ||
      !check.ports(0, 1) ||
      !check.finite(kAmplitude, "amplitude"))
    return false;
  const int* n = b->intPar;
  if (n[kPeriod] < 1) {
    orvel::params::refuse(b, kType, "parameter period (intPar[0]) is %d, at least 1 period is needed", n[kPeriod]);
    return false;
  }
  if (n[kWidth] < 0 || n[kWidth] > n[kPeriod]) {
    orvel::params::refuse(b, kType, "parameter width (intPar[1]) is %d, it must lie in 0..period (%d)",
                          n[kWidth], n[kPeriod]);
    return false;
  }
  if (n[kDelay] < 0) {
    orvel::params::refuse(b, kType, "parameter delay (intPar[2]) is %d, it must not be negative", n[kDelay]);
    return false;
  }
  return true;
}
ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
  const orvel::params::Checks check{b, kType, orvel::params::Wording::kSentence};
  State* s = check.make_state<State>();
  if (s == nullptr) return;
  s->delay_left = b->intPar[kDelay];
  orvel::out(b, 0) = 0;
}
ORVEL_INIT_ROUTINE void end(python_block* b) { orvel::params::free_state<State>(b); }

}  // namespace

extern "C" void pulse_generator(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
