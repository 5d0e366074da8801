// Discrete state space
//   y(k) = C x(k) + D u(k),   x(k+1) = A x(k) + B u(k)
// with n states (intPar[0]), nin inputs and nout outputs. realPar holds A
// (n x n), B (n x nin), C (nout x n), D (nout x nin), all row-major, then the
// initial state x0 (n). The output call holds the inputs it used; the update
// advances the state from them, whatever the table order. An input whose
// column of D is zero is not read by the output (the generator may order the
// block before its writer): the update reads it as the period left it.
#include <vector>

#include "blocks.h"
#include "block_io.hpp"
#include "block_params.hpp"

namespace {

constexpr const char* kType = "discrete_ss";
enum IntSlot { kStates, kIntCount };

// Where each matrix starts in realPar; the record's arrays never move, so
// init works this out once.
struct Layout {
  int n, m, p;
  const double *A, *B, *C, *D, *x0;
};
Layout layout(const python_block* b) {
  Layout l{b->intPar[kStates], b->nin, b->nout, nullptr, nullptr, nullptr, nullptr, nullptr};
  l.A = b->realPar;
  l.B = l.A + l.n * l.n;
  l.C = l.B + l.n * l.m;
  l.D = l.C + l.p * l.n;
  l.x0 = l.D + l.p * l.m;
  return l;
}

struct State {
  explicit State(const Layout& layout) : l(layout), x(l.n), next(l.n), u(l.m) {}
  Layout l;
  std::vector<double> x, next, u;
};

void inout(python_block* b) {
  State& st = orvel::params::state<State>(b);
  const Layout& l = st.l;
  for (int j = 0; j < l.m; ++j) st.u[j] = orvel::in(b, j);
  for (int i = 0; i < l.p; ++i) {
    double y = 0.0;
    for (int k = 0; k < l.n; ++k) y += l.C[i * l.n + k] * st.x[k];
    for (int j = 0; j < l.m; ++j) y += l.D[i * l.m + j] * st.u[j];
    orvel::out(b, i) = y;
  }
}

bool column_zero(const Layout& l, int j) {
  for (int i = 0; i < l.p; ++i)
    if (l.D[i * l.m + j] != 0.0) return false;
  return true;
}

void update(python_block* b) {
  State& st = orvel::params::state<State>(b);
  const Layout& l = st.l;
  for (int j = 0; j < l.m; ++j)
    if (column_zero(l, j)) st.u[j] = orvel::in(b, j);
  for (int i = 0; i < l.n; ++i) {
    double v = 0.0;
    for (int k = 0; k < l.n; ++k) v += l.A[i * l.n + k] * st.x[k];
    for (int j = 0; j < l.m; ++j) v += l.B[i * l.m + j] * st.u[j];
    st.next[i] = v;
  }
  st.x.swap(st.next);
}

// The checks of init, which also answer FLAG_CHECK on their own.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  using namespace orvel::params;
  const Checks check{b, kType, Wording::kField};
  if (!check.int_count(kIntCount)) return false;
  const int n = b->intPar[kStates];
  if (n < 1) {
    refuse(b, kType, "n: needs at least 1 state, is %d", n);
    return false;
  }
  if (!check.inputs_at_least(1)) return false;
  if (b->nout < 1) {
    refuse(b, kType, "outputs: expects at least 1, has %d", b->nout);
    return false;
  }
  const Layout l = layout(b);
  if (!check.real_count(l.n * l.n + l.n * l.m + l.p * l.n + l.p * l.m + l.n)) return false;
  return check.all_finite(l.A, l.n * l.n, "A") && check.all_finite(l.B, l.n * l.m, "B") &&
         check.all_finite(l.C, l.p * l.n, "C") && check.all_finite(l.D, l.p * l.m, "D") &&
         check.all_finite(l.x0, l.n, "x0");
}
ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
  using namespace orvel::params;
  const Checks check{b, kType, Wording::kField};
  const Layout l = layout(b);
  State* st = check.make_state<State>(l);
  if (st == nullptr) return;
  for (int i = 0; i < l.n; ++i) st->x[i] = l.x0[i];
}

ORVEL_INIT_ROUTINE void end(python_block* b) { orvel::params::free_state<State>(b); }

}  // namespace

extern "C" void discrete_ss(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_UPDATE) update(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
