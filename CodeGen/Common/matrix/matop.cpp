#include "matop.h"

#include <cstdio>

#include "block_io.hpp"
#include "matrix_kernels.hpp"
#include "scratch.hpp"

extern "C" int matmult(double* a, int na, int ma, double* b, int nb, int mb, double* c) {
  if (ma != nb) {
    std::fputs("MATMULT: A and B matrices: Incompatible sizes\n", stderr);
    return -1;
  }
  orvel::mat_mult(a, na, ma, b, mb, c);
  return 0;
}

extern "C" int matsum(double* a, int na, int ma, double* b, int nb, int mb, double* c) {
  if (na != nb || ma != mb) {  // equal element counts are not enough
    std::fputs("MATSUM: A and B matrices: Incompatible sizes\n", stderr);
    return -1;
  }
  orvel::mat_sum(a, b, na * ma, c);
  return 0;
}

extern "C" int integralFunc(double, const double* y, double* f, void* params) {
  auto* b = static_cast<python_block*>(params);
  f[0] = orvel::in(b, 0);
  b->realPar[1] = y[0];  // the evaluated state becomes the stored state
  return 0;
}

extern "C" int cssFunc(double, const double* y, double* f, void* params) {
  auto* b = static_cast<python_block*>(params);
  const int nx = b->intPar[0], ni = b->intPar[1];
  double* A = &b->realPar[b->intPar[3]];
  double* B = &b->realPar[b->intPar[4]];
  double* X = &b->realPar[b->intPar[7]];
  if (nx == 1 && ni == 1) {
    // The one-state, one-input systems of the phase models, evaluated six
    // times per sub-step: the general path below with its loops unrolled,
    // the same operations in the same order.
    double ax = 0, bu = 0;
    ax += A[0] * X[0];
    bu += B[0] * orvel::in(b, 0);
    f[0] = ax + bu;
    X[0] = y[0];
    return 0;
  }
  // One work area for U (ni), Xc, AX and BU (nx each); the sizes agree by
  // construction, so the kernels run without matmult's checks.
  orvel::Scratch<> work(static_cast<std::size_t>(ni) + 3 * static_cast<std::size_t>(nx));
  double* U = work.data();
  double* Xc = U + ni;
  double* AX = Xc + nx;
  double* BU = AX + nx;
  for (int i = 0; i < ni; ++i) U[i] = orvel::in(b, i);
  for (int i = 0; i < nx; ++i) Xc[i] = X[i];  // derivative at the stored state, not y

  orvel::mat_mult(A, nx, nx, Xc, 1, AX);
  orvel::mat_mult(B, nx, ni, U, 1, BU);
  orvel::mat_sum(AX, BU, nx, Xc);
  for (int i = 0; i < nx; ++i) {
    f[i] = Xc[i];
    X[i] = y[i];
  }
  return 0;
}
