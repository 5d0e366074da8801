// Gain: with rows = cols = 0, y[i] = K * u[i] for every input (one real
// parameter K); otherwise y = K u with K a rows x cols matrix, row-major,
// over cols inputs and rows outputs. Each output is the sum of its row's
// products taken from the first column on.
#include "block_io.hpp"
#include "block_params.hpp"

namespace {

constexpr const char* kType = "gain";
enum Int { kRows, kCols, kIntCount };

void inout(python_block* b) {
  const double* k = b->realPar;
  const int rows = b->intPar[kRows];
  if (rows == 0) {
    const double g = k[0];
    for (int i = 0; i < b->nin; ++i) orvel::out(b, i) = g * orvel::in(b, i);
    return;
  }
  const int cols = b->intPar[kCols];
  for (int r = 0; r < rows; ++r) {
    const double* row = k + r * cols;
    double y = row[0] * orvel::in(b, 0);
    for (int c = 1; c < cols; ++c) y += row[c] * orvel::in(b, c);
    orvel::out(b, r) = y;
  }
}
void init(python_block* b) {
  if (b->intParNum != kIntCount)
    return orvel::refuse(kType, "expects 2 integer parameters (rows, cols), the model gives %d", b->intParNum);
  const int rows = b->intPar[kRows], cols = b->intPar[kCols];
  if (rows < 0 || cols < 0 || (rows == 0) != (cols == 0))
    return orvel::refuse(kType, "parameters rows and cols (intPar[0], intPar[1]) are %d and %d: "
                         "both 0 for a scalar gain, or both positive for a matrix", rows, cols);
  const int entries = rows == 0 ? 1 : rows * cols;
  if (b->realParNum != entries)
    return orvel::refuse(kType, "parameter K (realPar) has %d entries, %s needs %d", b->realParNum,
                         rows == 0 ? "a scalar gain" : "the rows x cols matrix", entries);
  if (rows == 0 ? !orvel::expect_elementwise(b, kType) : !orvel::expect_ports(b, kType, cols, rows))
    return;
  for (int k = 0; k < entries; ++k)
    if (!orvel::expect_finite(b, kType, k, "K")) return;
  inout(b);
}
void end(python_block*) {}

}  // namespace

extern "C" void gain(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
