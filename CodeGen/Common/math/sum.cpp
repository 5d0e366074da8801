// Sum with a sign list: the text parameter holds one '+' or '-' per input
// ("+-+" gives u0 - u1 + u2); an empty text adds every input. The first term
// starts the sum (a leading '-' gives -u0), later ones are added or
// subtracted from left to right. A subtraction is taken as the addition of
// the term times -1, which IEEE arithmetic makes the same operation.
#include <memory>

#include "block_io.hpp"
#include "blocks.h"
#include "orvel_laws.h"
#include "block_params.hpp"

namespace {

constexpr const char* kType = "sum";

struct State {
  explicit State(int n) : sign(new double[n]) {}
  std::unique_ptr<double[]> sign;  // +1 or -1 per input
};

void inout(python_block* b) {
  const double* sign = orvel::params::state<State>(b).sign.get();
  double y = orvel_law_sum_first(sign[0], orvel::in(b, 0));
  for (int i = 1; i < b->nin; ++i) y = orvel_law_sum_next(y, sign[i], orvel::in(b, i));
  orvel::out(b, 0) = y;
}
// The checks of init, which also answer FLAG_CHECK on their own.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  const orvel::params::Checks check{b, kType, orvel::params::Wording::kSentence};
  return check.counts(0, 0) && check.combines_inputs() && check.operator_list("signs", "+-");
}
ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
  const orvel::params::Checks check{b, kType, orvel::params::Wording::kSentence};
  State* s = check.make_state<State>(b->nin);
  if (s == nullptr) return;
  const char* signs = check.text();
  for (int i = 0; i < b->nin; ++i) s->sign[i] = orvel_law_sum_sign(signs, i);
  inout(b);
}
ORVEL_INIT_ROUTINE void end(python_block* b) { orvel::params::free_state<State>(b); }

}  // namespace

extern "C" void sum(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
