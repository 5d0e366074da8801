// Quantizer of every input: y = interval * round(u / interval), halves
// rounded away from zero. Infinities stay infinite, NaN stays NaN.

#include "block_io.hpp"
#include "blocks.h"
#include "orvel_laws.h"
#include "block_params.hpp"

namespace {

constexpr const char* kType = "quantizer";
enum Real { kInterval, kRealCount };

void inout(python_block* b) {
  const double q = b->realPar[kInterval];
  for (int i = 0; i < b->nin; ++i) orvel::out(b, i) = orvel_law_quantizer(orvel::in(b, i), q);
}
// The checks of init, which also answer FLAG_CHECK on their own.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  const orvel::params::Checks check{b, kType, orvel::params::Wording::kSentence};
  if (!check.counts(kRealCount, 0) || !check.elementwise() ||
      !check.finite(kInterval, "interval"))
    return false;
  if (!(b->realPar[kInterval] > 0)) {
    orvel::params::refuse(b, kType, "parameter interval (realPar[0]) = %g, a positive step is needed",
                          b->realPar[kInterval]);
    return false;
  }
  return true;
}
ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (check(b)) inout(b);
}
void end(python_block*) {}

}  // namespace

extern "C" void quantizer(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
