// Sine wave: bias + amplitude * sin(w * k + phase), k the number of periods
// since init and w = 2 pi * frequency * Tsamp. The angle comes from the
// period count, not from an accumulated time, so it does not drift. The
// parameters are read every period: a new frequency takes effect at once
// (the angle jumps to w' * k).
#include <cmath>
#include <cstdint>
#include <numbers>

#include "block_io.hpp"
#include "blocks.h"
#include "block_params.hpp"

namespace {

constexpr const char* kType = "sine_wave";
enum Real { kAmplitude, kFrequency, kPhase, kBias, kRealCount };

struct State {
  double tsamp = 0;     // the model's sampling period
  std::uint64_t k = 0;  // periods output so far
};

void inout(python_block* b) {
  auto& s = orvel::params::state<State>(b);
  const double* p = b->realPar;
  const double w = 2 * std::numbers::pi * p[kFrequency] * s.tsamp;
  orvel::out(b, 0) = p[kBias] + p[kAmplitude] * std::sin(w * static_cast<double>(s.k) + p[kPhase]);
  ++s.k;
}
// The checks of init, which also answer FLAG_CHECK on their own.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  const orvel::params::Checks check{b, kType, orvel::params::Wording::kSentence};
  return check.counts(kRealCount, 0) && check.ports(0, 1) &&
         check.finite(kAmplitude, "amplitude") &&
         check.finite(kFrequency, "frequency") &&
         check.finite(kPhase, "phase") &&
         check.finite(kBias, "bias");
}
ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
  const orvel::params::Checks check{b, kType, orvel::params::Wording::kSentence};
  State* s = check.make_state<State>();
  if (s == nullptr) return;
  s->tsamp = get_Tsamp();
  const double* p = b->realPar;
  orvel::out(b, 0) = p[kBias] + p[kAmplitude] * std::sin(p[kPhase]);  // the value of period 0
}
ORVEL_INIT_ROUTINE void end(python_block* b) { orvel::params::free_state<State>(b); }

}  // namespace

extern "C" void sine_wave(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
