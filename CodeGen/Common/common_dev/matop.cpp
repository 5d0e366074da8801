#include "matop.h"

#include <cstdio>

#include "block_io.hpp"
#include "scratch.hpp"

extern "C" int matmult(double* a, int na, int ma, double* b, int nb, int mb, double* c) {
  if (ma != nb) {
    std::fputs("MATMULT: A and B matrices: Incompatible sizes\n", stderr);
    return -1;
  }
  for (int i = 0; i < na; ++i) {
    for (int j = 0; j < mb; ++j) {
      // accumulates in c itself, in increasing k: the rounding is part of the result
      c[i * mb + j] = 0;
      for (int k = 0; k < ma; ++k) c[i * mb + j] += a[i * ma + k] * b[k * mb + j];
    }
  }
  return 0;
}

extern "C" int matsum(double* a, int na, int ma, double* b, int nb, int mb, double* c) {
  if (na != nb || ma != mb) {  // equal element counts are not enough
    std::fputs("MATSUM: A and B matrices: Incompatible sizes\n", stderr);
    return -1;
  }
  for (int i = 0; i < na * ma; ++i) c[i] = a[i] + b[i];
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
  orvel::Scratch<> U(ni), Xc(nx), AX(nx), BU(nx);
  for (int i = 0; i < ni; ++i) U[i] = orvel::in(b, i);

  double* A = &b->realPar[b->intPar[3]];
  double* B = &b->realPar[b->intPar[4]];
  double* X = &b->realPar[b->intPar[7]];
  for (int i = 0; i < nx; ++i) Xc[i] = X[i];  // derivative at the stored state, not y

  matmult(A, nx, nx, Xc.data(), nx, 1, AX.data());
  matmult(B, nx, ni, U.data(), ni, 1, BU.data());
  matsum(AX.data(), nx, 1, BU.data(), nx, 1, Xc.data());
  for (int i = 0; i < nx; ++i) {
    f[i] = Xc[i];
    X[i] = y[i];
  }
  return 0;
}
