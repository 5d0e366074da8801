#include "block_io.hpp"
#include "matop.h"
#include "scratch.hpp"

namespace {

// Output = gain matrix (nout x nin, row-major in realPar) x inputs. All inputs
// are read before any output is written, so an output may share an input's signal.
void inout(python_block* b) {
  orvel::Scratch<> U(b->nin), Y(b->nout);
  for (int i = 0; i < b->nin; ++i) U[i] = orvel::in(b, i);
  matmult(b->realPar, b->nout, b->nin, U.data(), b->nin, 1, Y.data());
  for (int j = 0; j < b->nout; ++j) orvel::out(b, j) = Y[j];
}
void init(python_block* b) { inout(b); }
void end(python_block* b) { inout(b); }

}  // namespace

extern "C" void mxmult(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
