#include "blocks.h"
#include "orvel_laws.h"
#include "block_io.hpp"
#include "matrix_kernels.hpp"
#include "scratch.hpp"

namespace {

// The general path, out of line: its working vectors and loops would
// otherwise give every scalar call their stack frame and register saves.
[[gnu::noinline]] void matrix_gain(python_block* b) {
  orvel::Scratch<> work(static_cast<std::size_t>(b->nin) + static_cast<std::size_t>(b->nout));
  double* U = work.data();
  double* Y = U + b->nin;
  for (int i = 0; i < b->nin; ++i) U[i] = orvel::in(b, i);
  orvel::mat_mult(b->realPar, b->nout, b->nin, U, 1, Y);  // the shapes agree by construction
  for (int j = 0; j < b->nout; ++j) orvel::out(b, j) = Y[j];
}

// Output = gain matrix (nout x nin, row-major in realPar) x inputs. All inputs
// are read before any output is written, so an output may share an input's signal.
void inout(python_block* b) {
  if (b->nin == 1 && b->nout == 1) {
    // The scalar gains of the models, called on every sub-step.
    orvel::out(b, 0) = orvel_law_gain(b->realPar[0], orvel::in(b, 0));
    return;
  }
  matrix_gain(b);
}
void init(python_block* b) { inout(b); }
void end(python_block* b) { inout(b); }

}  // namespace

extern "C" void mxmult(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
