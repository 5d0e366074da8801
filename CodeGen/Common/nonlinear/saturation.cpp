// Saturation of every input to [lower, upper]. Either limit may be infinite
// (a one-sided limit); a NaN input passes as NaN.
#include "block_io.hpp"
#include "blocks.h"
#include "orvel_laws.h"
#include "block_params.hpp"

namespace {

constexpr const char* kType = "saturation";
enum Real { kLower, kUpper, kRealCount };

void inout(python_block* b) {
  const double lower = b->realPar[kLower], upper = b->realPar[kUpper];
  for (int i = 0; i < b->nin; ++i) {
    orvel::out(b, i) = orvel_law_saturation(orvel::in(b, i), lower, upper);
  }
}
// The checks of init, which also answer FLAG_CHECK on their own.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  const orvel::params::Checks check{b, kType, orvel::params::Wording::kSentence};
  return check.counts(kRealCount, 0) && check.elementwise() &&
         check.limits(kLower, "lower", kUpper, "upper");
}
ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (check(b)) inout(b);
}
void end(python_block*) {}

}  // namespace

extern "C" void saturation(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
