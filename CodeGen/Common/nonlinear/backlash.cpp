// Backlash (play of width `width` centred on the output): the output stays
// put while the input moves inside the play and is dragged along, at
// u - width/2 or u + width/2, once the input pushes an edge. It starts from
// `initial`. A NaN input keeps the output.
#include "block_io.hpp"
#include "blocks.h"
#include "param_checks.hpp"

namespace {

constexpr const char* kType = "backlash";
enum Real { kWidth, kInitial, kRealCount };

struct State {
  double y = 0;  // output held from the last period
};

void inout(python_block* b) {
  auto& s = orvel::state<State>(b);
  const double u = orvel::in(b, 0), half = b->realPar[kWidth] / 2;
  if (u - half > s.y) s.y = u - half;
  else if (u + half < s.y) s.y = u + half;
  orvel::out(b, 0) = s.y;
}
ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!orvel::expect_counts(b, kType, kRealCount, 0) || !orvel::expect_ports(b, kType, 1, 1) ||
      !orvel::expect_finite(b, kType, kWidth, "width") ||
      !orvel::expect_finite(b, kType, kInitial, "initial"))
    return;
  if (b->realPar[kWidth] < 0)
    return orvel::refuse(kType, "parameter width (realPar[0]) = %g is negative", b->realPar[kWidth]);
  State* s = orvel::make_state<State>(b, kType);
  if (s == nullptr) return;
  s->y = b->realPar[kInitial];
  orvel::out(b, 0) = s->y;
}
void end(python_block* b) { orvel::free_state<State>(b); }

}  // namespace

extern "C" void backlash(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
