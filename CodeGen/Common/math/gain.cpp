// Gain: with rows = cols = 0, y[i] = K * u[i] for every input (one real
// parameter K); otherwise y = K u with K a rows x cols matrix, row-major,
// over cols inputs and rows outputs. Each output is the sum of its row's
// products taken from the first column on. The matrix gain reads every input
// before it writes any output, so an output may share an input's signal.
#include <memory>

#include "block_io.hpp"
#include "blocks.h"
#include "orvel_laws.h"
#include "block_params.hpp"

namespace {

constexpr const char* kType = "gain";
enum Int { kRows, kCols, kIntCount };

struct State {
  explicit State(int cols) : u(new double[cols]) {}
  std::unique_ptr<double[]> u;  // the inputs of the period, for a matrix gain
};

// y = K u for a matrix of C columns known at compile time: the inputs are
// held in registers while the rows are summed.
template <int C>
void matrix_times(python_block* b, const double* k, int rows) {
  double u[C];
  for (int c = 0; c < C; ++c) u[c] = orvel::in(b, c);
  for (int r = 0; r < rows; ++r) {
    const double* row = k + r * C;
    double y = row[0] * u[0];
    for (int c = 1; c < C; ++c) y += row[c] * u[c];
    orvel::out(b, r) = y;
  }
}

// Any number of columns: the inputs are copied to the state first.
void matrix_times(python_block* b, const double* k, int rows, int cols) {
  double* u = orvel::params::state<State>(b).u.get();
  for (int c = 0; c < cols; ++c) u[c] = orvel::in(b, c);
  for (int r = 0; r < rows; ++r) {
    const double* row = k + r * cols;
    double y = row[0] * u[0];
    for (int c = 1; c < cols; ++c) y += row[c] * u[c];
    orvel::out(b, r) = y;
  }
}

void inout(python_block* b) {
  const double* k = b->realPar;
  const int rows = b->intPar[kRows];
  if (rows == 0) {
    const double g = k[0];
    for (int i = 0; i < b->nin; ++i) orvel::out(b, i) = orvel_law_scaled(orvel::in(b, i), g);
    return;
  }
  switch (const int cols = b->intPar[kCols]) {
    case 1: return matrix_times<1>(b, k, rows);
    case 2: return matrix_times<2>(b, k, rows);
    case 3: return matrix_times<3>(b, k, rows);
    case 4: return matrix_times<4>(b, k, rows);
    default: return matrix_times(b, k, rows, cols);
  }
}
// The checks of init, which also answer FLAG_CHECK on their own.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  const orvel::params::Checks check{b, kType, orvel::params::Wording::kSentence};
  if (b->intParNum != kIntCount) {
    orvel::params::refuse(b, kType, "expects 2 integer parameters (rows, cols), the model gives %d", b->intParNum);
    return false;
  }
  const int rows = b->intPar[kRows], cols = b->intPar[kCols];
  if (rows < 0 || cols < 0 || (rows == 0) != (cols == 0)) {
    orvel::params::refuse(b, kType, "parameters rows and cols (intPar[0], intPar[1]) are %d and %d: "
                          "both 0 for a scalar gain, or both positive for a matrix", rows, cols);
    return false;
  }
  const int entries = rows == 0 ? 1 : rows * cols;
  if (b->realParNum != entries) {
    orvel::params::refuse(b, kType, "parameter K (realPar) has %d entries, %s needs %d", b->realParNum,
                          rows == 0 ? "a scalar gain" : "the rows x cols matrix", entries);
    return false;
  }
  if (rows == 0 ? !check.elementwise() : !check.ports(cols, rows))
    return false;
  return check.all_finite(b->realPar, entries, "K");
}
ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
  const orvel::params::Checks check{b, kType, orvel::params::Wording::kSentence};
  if (b->intPar[kRows] > 0 && check.make_state<State>(b->intPar[kCols]) == nullptr) return;
  inout(b);
}
ORVEL_INIT_ROUTINE void end(python_block* b) { orvel::params::free_state<State>(b); }

}  // namespace

extern "C" void gain(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
