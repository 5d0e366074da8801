// Discrete transfer function
//   Y(z)/U(z) = (b0 + b1 z^-1 + ... ) / (a0 + a1 z^-1 + ... )
// of any order, in direct form II transposed. The coefficients stay as given
// (a live change takes effect at the next period); the division by a0 is done
// on the output, with the state kept scaled by a0:
//   a0 y = b0 u + S0,   S_i <- b_{i+1} u - a_{i+1} y + S_{i+1}.
// The output call holds the input it used so that the update advances the
// state with exactly the (u, y) pair of this period, whatever the table order.
#include <vector>

#include "blocks.h"
#include "block_io.hpp"
#include "block_params.hpp"

namespace {

constexpr const char* kType = "discrete_tf";
enum IntSlot { kNumCount, kDenCount, kIntCount };

struct State {
  explicit State(int n) : s(static_cast<std::size_t>(n) + 1, 0.0) {}
  std::vector<double> s;  // scaled state S_0..S_{n-1}, and S_n = 0 as a sentinel
  double u = 0, y = 0;    // input and output of this period, for the update
  double a0 = 1, inv_a0 = 1;
};

int num_count(const python_block* b) { return b->intPar[kNumCount]; }
int den_count(const python_block* b) { return b->intPar[kDenCount]; }
const double* num(const python_block* b) { return b->realPar; }
const double* den(const python_block* b) { return b->realPar + num_count(b); }
// Coefficient k of a polynomial given with `count` entries, 0 past its end.
double coef(const double* p, int count, int k) { return k < count ? p[k] : 0.0; }

void inout(python_block* b) {
  State& st = orvel::params::state<State>(b);
  const double a0 = den(b)[0];
  if (a0 != st.a0) {  // a live change of a0: the reciprocal follows it
    st.a0 = a0;
    st.inv_a0 = 1.0 / a0;
  }
  st.u = orvel::in(b, 0);
  st.y = (num(b)[0] * st.u + st.s[0]) * st.inv_a0;
  orvel::out(b, 0) = st.y;
}

void update(python_block* b) {
  State& st = orvel::params::state<State>(b);
  const int nb = num_count(b), na = den_count(b);
  const int n = static_cast<int>(st.s.size()) - 1;
  // With b0 = 0 the output does not read the input (the generator may order
  // the block before its writer): the update reads it as the period left it.
  if (num(b)[0] == 0.0) st.u = orvel::in(b, 0);
  for (int i = 0; i < n; ++i)
    st.s[i] = coef(num(b), nb, i + 1) * st.u - coef(den(b), na, i + 1) * st.y + st.s[i + 1];
}

// The checks of init, which also answer FLAG_CHECK on their own.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  using namespace orvel::params;
  const Checks check{b, kType, Wording::kField};
  if (!check.int_count(kIntCount) || !check.ports(1, 1)) return false;
  const int nb = num_count(b), na = den_count(b);
  if (nb < 1) {
    refuse(b, kType, "nb: needs at least 1 numerator coefficient, is %d", nb);
    return false;
  }
  if (na < 1) {
    refuse(b, kType, "na: needs at least 1 denominator coefficient, is %d", na);
    return false;
  }
  if (!check.real_count(nb + na)) return false;
  if (!check.all_finite(num(b), nb, "b") || !check.all_finite(den(b), na, "a")) return false;
  if (den(b)[0] == 0.0) {
    refuse(b, kType, "a: a[0] must not be 0");
    return false;
  }
  return true;
}
ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
  using namespace orvel::params;
  const Checks check{b, kType, Wording::kField};
  const int nb = num_count(b), na = den_count(b);
  State* st = check.make_state<State>((nb > na ? nb : na) - 1);
  if (st == nullptr) return;
  st->a0 = den(b)[0];
  st->inv_a0 = 1.0 / st->a0;
}

ORVEL_INIT_ROUTINE void end(python_block* b) { orvel::params::free_state<State>(b); }

}  // namespace

extern "C" void discrete_tf(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_UPDATE) update(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
