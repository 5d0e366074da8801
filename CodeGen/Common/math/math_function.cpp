// Math function chosen by the text parameter: sqrt, exp, log, log10,
// reciprocal (1/u), square (u*u) apply to every input, one output each;
// pow (u0 to the power u1) and hypot (sqrt(u0^2 + u1^2) without overflow)
// take two inputs and give one output. Values outside a function's domain
// give what the C library gives: sqrt(-1) and log(-1) are NaN, log(0) is
// -inf, reciprocal(0) is +inf (-inf for -0); NaN inputs give NaN except
// where the C library defines otherwise (pow(1, NaN) = 1, hypot(inf, NaN) = inf).
#include <cmath>

#include "block_io.hpp"
#include "blocks.h"
#include "block_params.hpp"

namespace {

constexpr const char* kType = "math_function";

enum class Function { kSqrt, kExp, kLog, kLog10, kReciprocal, kSquare, kPow, kHypot };
struct Choice { const char* name; Function function; bool binary; };
constexpr Choice kChoices[] = {
    {"sqrt", Function::kSqrt, false},   {"exp", Function::kExp, false},
    {"log", Function::kLog, false},     {"log10", Function::kLog10, false},
    {"reciprocal", Function::kReciprocal, false}, {"square", Function::kSquare, false},
    {"pow", Function::kPow, true},      {"hypot", Function::kHypot, true}};

struct State {
  Function function = Function::kSqrt;
};

void inout(python_block* b) {
  const Function f = orvel::params::state<State>(b).function;
  switch (f) {
    case Function::kPow: orvel::out(b, 0) = std::pow(orvel::in(b, 0), orvel::in(b, 1)); return;
    case Function::kHypot: orvel::out(b, 0) = std::hypot(orvel::in(b, 0), orvel::in(b, 1)); return;
    default: break;
  }
  for (int i = 0; i < b->nin; ++i) {
    const double u = orvel::in(b, i);
    double y;
    switch (f) {
      case Function::kSqrt: y = std::sqrt(u); break;
      case Function::kExp: y = std::exp(u); break;
      case Function::kLog: y = std::log(u); break;
      case Function::kLog10: y = std::log10(u); break;
      case Function::kReciprocal: y = 1.0 / u; break;
      default: y = u * u; break;  // square
    }
    orvel::out(b, i) = y;
  }
}
// The checks of init, which also answer FLAG_CHECK on their own.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  const orvel::params::Checks check{b, kType, orvel::params::Wording::kSentence};
  if (!check.counts(0, 0)) return false;
  const char* name = check.text();
  const Choice* choice = orvel::params::choice_named(kChoices, name);
  if (choice == nullptr) {
    orvel::params::refuse(b, kType, "parameter function (str) \"%s\" is none of sqrt, exp, log, log10, "
                          "pow, reciprocal, square, hypot", name);
    return false;
  }
  return choice->binary ? check.ports(2, 1) : check.elementwise();
}
ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
  const orvel::params::Checks check{b, kType, orvel::params::Wording::kSentence};
  State* s = check.make_state<State>();
  if (s == nullptr) return;
  s->function = orvel::params::choice_named(kChoices, check.text())->function;
  inout(b);
}
ORVEL_INIT_ROUTINE void end(python_block* b) { orvel::params::free_state<State>(b); }

}  // namespace

extern "C" void math_function(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
