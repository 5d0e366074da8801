// Moving average of the last N inputs, the current one included:
//   y(k) = (u(k) + u(k-1) + ... + u(k-N+1)) / N,
// inputs before the first period taken as u_init. A running sum keeps the
// output call O(1); it is rebuilt from the window each time the window has
// been replaced once (every N periods), so rounding does not drift, and at
// every period while it is not finite, so a NaN or infinite input affects
// exactly the N outputs whose window holds it.
#include <cmath>
#include <vector>

#include "blocks.h"
#include "block_io.hpp"
#include "block_params.hpp"

namespace {

constexpr const char* kType = "moving_average";
enum RealSlot { kInitial, kRealCount };
enum IntSlot { kSamples, kIntCount };

struct State {
  State(int n, double u0) : window(static_cast<std::size_t>(n), u0) {}
  std::vector<double> window;  // the last N inputs, oldest at `oldest`
  std::size_t oldest = 0;
  double sum = 0;              // sum of the window
  double u = 0;                // input of this period, for the update
  double count = 1;            // N as a double

  void rebuild() {
    sum = 0;
    for (double v : window) sum += v;
  }
};

void inout(python_block* b) {
  State& st = orvel::params::state<State>(b);
  st.u = orvel::in(b, 0);
  double rest = st.sum - st.window[st.oldest];
  if (!std::isfinite(st.sum)) {  // only while a non-finite input is in the window
    rest = 0;
    for (std::size_t i = 0; i < st.window.size(); ++i)
      if (i != st.oldest) rest += st.window[i];
  }
  orvel::out(b, 0) = (rest + st.u) / st.count;
}

void update(python_block* b) {
  State& st = orvel::params::state<State>(b);
  st.sum = st.sum - st.window[st.oldest] + st.u;
  st.window[st.oldest] = st.u;
  if (++st.oldest == st.window.size()) {
    st.oldest = 0;
    st.rebuild();
  } else if (!std::isfinite(st.sum)) {
    st.rebuild();
  }
}

// The checks of init, which also answer FLAG_CHECK on their own.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  using namespace orvel::params;
  const Checks check{b, kType, Wording::kField};
  if (!check.int_count(kIntCount) || !check.real_count(kRealCount) ||
      !check.ports(1, 1))
    return false;
  return check.int_at_least(kSamples, "N", 1) && check.finite(kInitial, "u_init");
}
ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
  using namespace orvel::params;
  const Checks check{b, kType, Wording::kField};
  const int n = b->intPar[kSamples];
  State* st = check.make_state<State>(n, b->realPar[kInitial]);
  if (st == nullptr) return;
  st->count = n;
  st->rebuild();
}

ORVEL_INIT_ROUTINE void end(python_block* b) { orvel::params::free_state<State>(b); }

}  // namespace

extern "C" void moving_average(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_UPDATE) update(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
