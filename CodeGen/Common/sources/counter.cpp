// Counter: outputs initial, initial + 1, ..., upper, 0, 1, ..., one step per
// period; the count wraps from upper back to 0.
#include "block_io.hpp"
#include "blocks.h"
#include "block_params.hpp"

namespace {

constexpr const char* kType = "counter";
enum Int { kUpper, kInitial, kIntCount };

struct State {
  int count = 0;  // value of the next output
};

void inout(python_block* b) {
  auto& s = orvel::params::state<State>(b);
  orvel::out(b, 0) = s.count;
  s.count = s.count == b->intPar[kUpper] ? 0 : s.count + 1;
}
// The checks of init, which also answer FLAG_CHECK on their own.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  const orvel::params::Checks check{b, kType, orvel::params::Wording::kSentence};
  if (!check.counts(0, kIntCount) || !check.ports(0, 1)) return false;
  const int* n = b->intPar;
  if (n[kUpper] < 0) {
    orvel::params::refuse(b, kType, "parameter upper (intPar[0]) is %d, it must not be negative", n[kUpper]);
    return false;
  }
  if (n[kInitial] < 0 || n[kInitial] > n[kUpper]) {
    orvel::params::refuse(b, kType, "parameter initial (intPar[1]) is %d, it must lie in 0..upper (%d)",
                          n[kInitial], n[kUpper]);
    return false;
  }
  return true;
}
ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
  const orvel::params::Checks check{b, kType, orvel::params::Wording::kSentence};
  State* s = check.make_state<State>();
  if (s == nullptr) return;
  s->count = b->intPar[kInitial];
  orvel::out(b, 0) = s->count;
}
ORVEL_INIT_ROUTINE void end(python_block* b) { orvel::params::free_state<State>(b); }

}  // namespace

extern "C" void counter(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
