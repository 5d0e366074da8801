// 2-D lookup table: nr row breakpoints (input 0), nc column breakpoints
// (input 1), both strictly increasing (checked at init), and the nr x nc
// table z row-major (z[i*nc + j] at row breakpoint i, column breakpoint j);
// bilinear interpolation: along the columns on the two rows around input 1,
// then between those along the rows. Outside the breakpoints (intPar[2]):
// 0 clip, 1 extrapolate along the end segments. A NaN input gives NaN.
// Search per axis: the last interval first, then binary search.
#include <cmath>

#include "blocks.h"
#include "block_io.hpp"
#include "block_params.hpp"
#include "interval_search.hpp"

namespace {

constexpr const char* kType = "lookup_2d";
enum IntSlot { kRows, kColumns, kEnds, kIntCount };

struct State {
  int row_hint = 0, column_hint = 0;
};

void inout(python_block* b) {
  using orvel::lookup::blend;
  const double ur = orvel::in(b, 0), uc = orvel::in(b, 1);
  if (std::isnan(ur) || std::isnan(uc)) {
    orvel::out(b, 0) = std::isnan(ur) ? ur : uc;
    return;
  }
  State& st = orvel::params::state<State>(b);
  const int nr = b->intPar[kRows], nc = b->intPar[kColumns];
  const bool extrapolate = b->intPar[kEnds] != 0;
  const double* xr = b->realPar;
  const double* xc = xr + nr;
  const double* z = xc + nc;
  const auto r = orvel::lookup::locate(xr, nr, ur, extrapolate, st.row_hint);
  const auto c = orvel::lookup::locate(xc, nc, uc, extrapolate, st.column_hint);
  const double* z0 = z + r.i0 * nc;
  const double* z1 = z + r.i1 * nc;
  orvel::out(b, 0) = blend(blend(z0[c.i0], z0[c.i1], c.t), blend(z1[c.i0], z1[c.i1], c.t), r.t);
}

// The checks of init, which also answer FLAG_CHECK on their own.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  using namespace orvel::params;
  const Checks check{b, kType, Wording::kField};
  if (!check.int_count(kIntCount) || !check.ports(2, 1)) return false;
  const int nr = b->intPar[kRows], nc = b->intPar[kColumns];
  if (nr < 2) {
    refuse(b, kType, "nr: needs at least 2 breakpoints, is %d", nr);
    return false;
  }
  if (nc < 2) {
    refuse(b, kType, "nc: needs at least 2 breakpoints, is %d", nc);
    return false;
  }
  if (!check.mode(kEnds, "ends", 2) || !check.real_count(nr + nc + nr * nc)) return false;
  return check.increasing(b->realPar, nr, "x_row") && check.increasing(b->realPar + nr, nc, "x_column") &&
         check.all_finite(b->realPar + nr + nc, nr * nc, "z");
}
ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
  using namespace orvel::params;
  const Checks check{b, kType, Wording::kField};
  check.make_state<State>();
}

ORVEL_INIT_ROUTINE void end(python_block* b) { orvel::params::free_state<State>(b); }

}  // namespace

extern "C" void lookup_2d(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
