// Polynomial of every input, coefficients highest power first:
// y = p0 u^n + p1 u^(n-1) + ... + pn, evaluated by Horner's rule
// (((p0 u + p1) u + p2) ...). NaN inputs give NaN, except for a constant
// polynomial (one coefficient), whose output ignores the input.
#include "block_io.hpp"
#include "blocks.h"
#include "orvel_laws.h"
#include "block_params.hpp"

namespace {

constexpr const char* kType = "polynomial";

void inout(python_block* b) {
  const double* p = b->realPar;
  const int n = b->realParNum;
  for (int i = 0; i < b->nin; ++i) {
    orvel::out(b, i) = orvel_law_polynomial(orvel::in(b, i), p, n);
  }
}
// The checks of init, which also answer FLAG_CHECK on their own.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  const orvel::params::Checks check{b, kType, orvel::params::Wording::kSentence};
  if (b->intParNum != 0) {
    orvel::params::refuse(b, kType, "expects no integer parameters, the model gives %d", b->intParNum);
    return false;
  }
  if (b->realParNum < 1) {
    orvel::params::refuse(b, kType, "parameter coefficients (realPar) is empty, at least one coefficient is needed");
    return false;
  }
  return check.elementwise() && check.all_finite(b->realPar, b->realParNum, "coefficients");
}
ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (check(b)) inout(b);
}
void end(python_block*) {}

}  // namespace

extern "C" void polynomial(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
