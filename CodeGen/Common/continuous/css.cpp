#include "blocks.h"
#include "block_io.hpp"
#include "matop.h"
#include "matrix_kernels.hpp"
#include "ode_stepper.hpp"
#include "scratch.hpp"

namespace {

using orvel::OdeStepper;

// Sizes and positions of the matrices inside realPar, by intPar index.
enum Layout { nx, ni, no, iA, iB, iC, iD, iX };

OdeStepper* stepper(python_block* b) { return static_cast<OdeStepper*>(b->ptrPar); }
double* at(python_block* b, Layout index) { return &b->realPar[b->intPar[index]]; }

// cssFunc takes the derivative at the state stored in the block, not at the
// state it is asked about. A multi-stage step asks about several states, so
// each is stored first: every stage then gets A*y + B*u for its own y.
int rhs_at_asked_state(double t, const double* y, double* f, void* params) {
  auto* b = static_cast<python_block*>(params);
  double* X = at(b, iX);
  for (int i = 0; i < b->intPar[nx]; ++i) X[i] = y[i];
  return cssFunc(t, y, f, params);
}

// Outputs C*X + D*u; every input is read before any output is written.
void inout(python_block* b) {
  const int n = b->intPar[nx], m = b->intPar[ni], p = b->intPar[no];
  orvel::Scratch<> work(static_cast<std::size_t>(m) + 3 * static_cast<std::size_t>(p));
  double* U = work.data();
  double* CX = U + m;
  double* DU = CX + p;
  double* Y = DU + p;
  for (int i = 0; i < m; ++i) U[i] = orvel::in(b, i);
  orvel::mat_mult(at(b, iC), p, n, at(b, iX), 1, CX);
  orvel::mat_mult(at(b, iD), p, m, U, 1, DU);
  orvel::mat_sum(CX, DU, p, Y);
  for (int j = 0; j < p; ++j) orvel::out(b, j) = Y[j];
}

// X advances by one step of the length the model wrote into realPar[0].
void update(python_block* b) {
  if (OdeStepper* s = stepper(b)) s->advance(get_run_time(), b->realPar[0], at(b, iX));
}
// A block without states has nothing to integrate.
void init(python_block* b) {
  if (!stepper(b) && b->intPar[nx] > 0)
    b->ptrPar = new OdeStepper(static_cast<std::size_t>(b->intPar[nx]), rhs_at_asked_state, b);
}
void end(python_block* b) {
  delete stepper(b);
  b->ptrPar = nullptr;
}

}  // namespace

extern "C" void css(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_UPDATE) update(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
