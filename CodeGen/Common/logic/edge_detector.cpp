// Edge detector: y = 1 for the one period in which the input's truth value
// (non-zero, NaN included, is true) changes in the chosen direction, 0
// otherwise. Direction by intPar[0]: 0 rising, 1 falling, 2 either. The value
// before the first period is realPar[0] (u_init). The output call holds the
// truth value; the update makes it the previous one.
#include "blocks.h"
#include "block_io.hpp"
#include "block_params.hpp"

namespace {

constexpr const char* kType = "edge_detector";
enum RealSlot { kInitial, kRealCount };
enum IntSlot { kDirection, kIntCount };
enum Direction { kRising, kFalling, kEither, kDirectionCount };

struct State {
  bool previous = false, current = false;
};

void inout(python_block* b) {
  State& st = orvel::params::state<State>(b);
  st.current = orvel::in(b, 0) != 0.0;
  bool edge;
  switch (b->intPar[kDirection]) {
    case kRising: edge = st.current && !st.previous; break;
    case kFalling: edge = !st.current && st.previous; break;
    default: edge = st.current != st.previous; break;
  }
  orvel::out(b, 0) = edge ? 1.0 : 0.0;
}

void update(python_block* b) {
  State& st = orvel::params::state<State>(b);
  st.previous = st.current;
}

// The checks of init, which also answer FLAG_CHECK on their own.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  using namespace orvel::params;
  const Checks check{b, kType, Wording::kField};
  if (!check.int_count(kIntCount) || !check.real_count(kRealCount) || !check.ports(1, 1))
    return false;
  return check.mode(kDirection, "direction", kDirectionCount);
}
ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
  using namespace orvel::params;
  const Checks check{b, kType, Wording::kField};
  State* st = check.make_state<State>();
  if (st == nullptr) return;
  st->previous = st->current = b->realPar[kInitial] != 0.0;
}

ORVEL_INIT_ROUTINE void end(python_block* b) { orvel::params::free_state<State>(b); }

}  // namespace

extern "C" void edge_detector(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_UPDATE) update(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
