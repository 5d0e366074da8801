// Product and quotient with an operator list: the text parameter holds one
// '*' or '/' per input ("**/" gives u0 * u1 / u2); an empty text multiplies
// every input. The result starts from 1 and takes the inputs from left to
// right, so a leading '/' gives 1 / u0. Division follows IEEE arithmetic:
// x / 0 is an infinity (or NaN for 0 / 0).
#include "block_io.hpp"
#include "blocks.h"
#include "block_params.hpp"

namespace {

constexpr const char* kType = "product";

// The first N inputs taken in order (N known at compile time for the
// common short lists, so that the loop unrolls).
template <int N>
double taken_in_order(python_block* b, const char* ops) {
  double y = ops[0] == '/' ? 1.0 / orvel::in(b, 0) : orvel::in(b, 0);
  for (int i = 1; i < N; ++i) {
    const double u = orvel::in(b, i);
    if (ops[i] == '/') y /= u;
    else y *= u;
  }
  return y;
}
double taken_in_order(python_block* b, const char* ops, int n) {
  double y = ops[0] == '/' ? 1.0 / orvel::in(b, 0) : orvel::in(b, 0);
  for (int i = 1; i < n; ++i) {
    const double u = orvel::in(b, i);
    if (ops[i] == '/') y /= u;
    else y *= u;
  }
  return y;
}

void inout(python_block* b) {
  const char* ops = b->str;
  double y;
  if (ops[0] == '\0') {
    y = orvel::in(b, 0);
    for (int i = 1; i < b->nin; ++i) y *= orvel::in(b, i);
  } else {
    switch (b->nin) {
      case 2: y = taken_in_order<2>(b, ops); break;
      case 3: y = taken_in_order<3>(b, ops); break;
      default: y = taken_in_order(b, ops, b->nin); break;
    }
  }
  orvel::out(b, 0) = y;
}
// The checks of init, which also answer FLAG_CHECK on their own.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  const orvel::params::Checks check{b, kType, orvel::params::Wording::kSentence};
  return check.counts(0, 0) && check.combines_inputs() && check.operator_list("operators", "*/");
}
ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (check(b)) inout(b);
}
void end(python_block*) {}

}  // namespace

extern "C" void product(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
