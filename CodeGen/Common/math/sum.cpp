// Sum with a sign list: the text parameter holds one '+' or '-' per input
// ("+-+" gives u0 - u1 + u2); an empty text adds every input. The first term
// starts the sum (a leading '-' gives -u0), later ones are added or
// subtracted from left to right. A subtraction is taken as the addition of
// the term times -1, which IEEE arithmetic makes the same operation.
#include <cstring>
#include <memory>
#include <new>

#include "block_io.hpp"
#include "blocks.h"
#include "param_checks.hpp"

namespace {

constexpr const char* kType = "sum";

struct State {
  std::unique_ptr<double[]> sign;  // +1 or -1 per input
};

void inout(python_block* b) {
  const double* sign = orvel::state<State>(b).sign.get();
  double y = sign[0] * orvel::in(b, 0);
  for (int i = 1; i < b->nin; ++i) y += sign[i] * orvel::in(b, i);
  orvel::out(b, 0) = y;
}
ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!orvel::expect_counts(b, kType, 0, 0)) return;
  if (b->nin < 1 || b->nout != 1)
    return orvel::refuse(kType, "expects at least 1 input and 1 output, the model gives %d and %d", b->nin, b->nout);
  const char* signs = b->str != nullptr ? b->str : "";
  const auto n = std::strlen(signs);
  if (n != 0 && n != static_cast<std::size_t>(b->nin))
    return orvel::refuse(kType, "parameter signs (str) \"%s\" has %zu signs for %d inputs", signs, n, b->nin);
  if (std::strspn(signs, "+-") != n)
    return orvel::refuse(kType, "parameter signs (str) \"%s\" may hold only '+' and '-'", signs);
  State* s = orvel::make_state<State>(b, kType);
  if (s == nullptr) return;
  s->sign.reset(new (std::nothrow) double[b->nin]);
  if (!s->sign) return orvel::refuse(kType, "no memory for the block's state");
  for (int i = 0; i < b->nin; ++i) s->sign[i] = n != 0 && signs[i] == '-' ? -1.0 : 1.0;
  inout(b);
}
void end(python_block* b) { orvel::free_state<State>(b); }

}  // namespace

extern "C" void sum(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
