// Trigonometric function chosen by the text parameter: sin, cos, tan, asin,
// acos, atan, sinh, cosh, tanh apply to every input, one output each (angles
// in radians); atan2 takes two inputs, y = atan2(u0, u1) in -pi..pi. Values
// outside a function's domain give what the C library gives: asin(2) and
// acos(2) are NaN, sin(inf) is NaN, sinh(1000) is +inf; NaN inputs give NaN.
#include <cmath>

#include "block_io.hpp"
#include "blocks.h"
#include "block_params.hpp"

namespace {

constexpr const char* kType = "trig_function";

enum class Function { kSin, kCos, kTan, kAsin, kAcos, kAtan, kAtan2, kSinh, kCosh, kTanh };
struct Choice { const char* name; Function function; };
constexpr Choice kChoices[] = {
    {"sin", Function::kSin},   {"cos", Function::kCos},   {"tan", Function::kTan},
    {"asin", Function::kAsin}, {"acos", Function::kAcos}, {"atan", Function::kAtan},
    {"atan2", Function::kAtan2}, {"sinh", Function::kSinh}, {"cosh", Function::kCosh},
    {"tanh", Function::kTanh}};

struct State {
  Function function = Function::kSin;
};

void inout(python_block* b) {
  const Function f = orvel::params::state<State>(b).function;
  if (f == Function::kAtan2) {
    orvel::out(b, 0) = std::atan2(orvel::in(b, 0), orvel::in(b, 1));
    return;
  }
  for (int i = 0; i < b->nin; ++i) {
    const double u = orvel::in(b, i);
    double y;
    switch (f) {
      case Function::kSin: y = std::sin(u); break;
      case Function::kCos: y = std::cos(u); break;
      case Function::kTan: y = std::tan(u); break;
      case Function::kAsin: y = std::asin(u); break;
      case Function::kAcos: y = std::acos(u); break;
      case Function::kAtan: y = std::atan(u); break;
      case Function::kSinh: y = std::sinh(u); break;
      case Function::kCosh: y = std::cosh(u); break;
      default: y = std::tanh(u); break;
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
    orvel::params::refuse(b, kType, "parameter function (str) \"%s\" is none of sin, cos, tan, asin, "
                          "acos, atan, atan2, sinh, cosh, tanh", name);
    return false;
  }
  return choice->function == Function::kAtan2 ? check.ports(2, 1) : check.elementwise();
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

extern "C" void trig_function(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
