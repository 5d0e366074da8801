// Coulomb and viscous friction of every input (a speed):
// y = sign(u) * coulomb + viscous * u, 0 at standstill (u = +0 or -0).
// An infinite speed gives an infinite force of its sign (with viscous = 0:
// +-coulomb); NaN stays NaN.
#include "block_io.hpp"
#include "blocks.h"
#include "orvel_laws.h"
#include "block_params.hpp"

namespace {

constexpr const char* kType = "friction";
enum Real { kCoulomb, kViscous, kRealCount };

void inout(python_block* b) {
  const double coulomb = b->realPar[kCoulomb], viscous = b->realPar[kViscous];
  for (int i = 0; i < b->nin; ++i) {
    orvel::out(b, i) = orvel_law_friction(orvel::in(b, i), coulomb, viscous);
  }
}
// The checks of init, which also answer FLAG_CHECK on their own.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  const orvel::params::Checks check{b, kType, orvel::params::Wording::kSentence};
  if (!check.counts(kRealCount, 0) || !check.elementwise() ||
      !check.finite(kCoulomb, "coulomb") ||
      !check.finite(kViscous, "viscous"))
    return false;
  if (b->realPar[kCoulomb] < 0) {
    orvel::params::refuse(b, kType, "parameter coulomb (realPar[0]) = %g is negative, friction opposes motion", b->realPar[kCoulomb]);
    return false;
  }
  if (b->realPar[kViscous] < 0) {
    orvel::params::refuse(b, kType, "parameter viscous (realPar[1]) = %g is negative, friction opposes motion", b->realPar[kViscous]);
    return false;
  }
  return true;
}
ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (check(b)) inout(b);
}
void end(python_block*) {}

}  // namespace

extern "C" void friction(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
