// Backlash (play of width `width` centred on the output): the output stays
// put while the input moves inside the play and is dragged along, at
// u - width/2 or u + width/2, once the input pushes an edge. It starts from
// `initial`. A NaN input keeps the output.
#include "block_io.hpp"
#include "blocks.h"
#include "block_params.hpp"

namespace {

constexpr const char* kType = "backlash";
enum Real { kWidth, kInitial, kRealCount };

struct State {
  double y = 0;  // output held from the last period
};

void inout(python_block* b) {
  auto& s = orvel::params::state<State>(b);
  const double u = orvel::in(b, 0), half = b->realPar[kWidth] / 2;
  if (u - half > s.y) s.y = u - half;
  else if (u + half < s.y) s.y = u + half;
  orvel::out(b, 0) = s.y;
}
// The checks of init, which also answer FLAG_CHECK on their own.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  const orvel::params::Checks check{b, kType, orvel::params::Wording::kSentence};
  if (!check.counts(kRealCount, 0) || !check.ports(1, 1) ||
      !check.finite(kWidth, "width") ||
      !check.finite(kInitial, "initial"))
    return false;
  if (b->realPar[kWidth] < 0) {
    orvel::params::refuse(b, kType, "parameter width (realPar[0]) = %g is negative", b->realPar[kWidth]);
    return false;
  }
  return true;
}
ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
  const orvel::params::Checks check{b, kType, orvel::params::Wording::kSentence};
  State* s = check.make_state<State>();
  if (s == nullptr) return;
  s->y = b->realPar[kInitial];
  orvel::out(b, 0) = s->y;
}
ORVEL_INIT_ROUTINE void end(python_block* b) { orvel::params::free_state<State>(b); }

}  // namespace

extern "C" void backlash(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
