// Delay of N periods (N = 1: a unit delay) with an initial value:
//   y(k) = x0 for k < N,   y(k) = u(k - N) afterwards.
// The output call reads only the stored samples and the update stores the
// input, so the block can close a loop whatever the table order. Unlike
// unitDelay, the initial value stays a parameter and is never overwritten.
#include <vector>

#include "blocks.h"
#include "block_io.hpp"
#include "block_params.hpp"

namespace {

constexpr const char* kType = "delay";
enum RealSlot { kInitial, kRealCount };
enum IntSlot { kPeriods, kIntCount };

struct State {
  State(int n, double x0) : ring(static_cast<std::size_t>(n), x0) {}
  std::vector<double> ring;  // the last N inputs, oldest at `head`
  std::size_t head = 0;
};

void inout(python_block* b) {
  const State& st = orvel::params::state<State>(b);
  orvel::out(b, 0) = st.ring[st.head];
}

void update(python_block* b) {
  State& st = orvel::params::state<State>(b);
  st.ring[st.head] = orvel::in(b, 0);
  if (++st.head == st.ring.size()) st.head = 0;
}

// The checks of init, which also answer FLAG_CHECK on their own.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  using namespace orvel::params;
  const Checks check{b, kType, Wording::kField};
  if (!check.int_count(kIntCount) || !check.real_count(kRealCount) ||
      !check.ports(1, 1))
    return false;
  return check.int_at_least(kPeriods, "N", 1) && check.not_nan(kInitial, "x0");
}
ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
  using namespace orvel::params;
  const Checks check{b, kType, Wording::kField};
  check.make_state<State>(b->intPar[kPeriods], b->realPar[kInitial]);
}

ORVEL_INIT_ROUTINE void end(python_block* b) { orvel::params::free_state<State>(b); }

}  // namespace

extern "C" void delay(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_UPDATE) update(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
