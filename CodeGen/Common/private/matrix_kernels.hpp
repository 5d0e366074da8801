// The dense row-major kernels behind matmult and matsum, inline so that the
// blocks calling them on every sub-step (state-space, gain) pay no call. The
// operation order is the one matmult documents: c is cleared, then
// accumulated in place in increasing k.
#pragma once

namespace orvel {

// c (na x mb) = a (na x ma) * b (ma x mb); c must not overlap a or b.
inline void mat_mult(const double* a, int na, int ma, const double* b, int mb, double* c) {
  if (na == 1 && ma == 1 && mb == 1) {  // the scalar gains and states of the models
    c[0] = 0;
    c[0] += a[0] * b[0];
    return;
  }
  for (int i = 0; i < na; ++i) {
    for (int j = 0; j < mb; ++j) {
      c[i * mb + j] = 0;
      for (int k = 0; k < ma; ++k) c[i * mb + j] += a[i * ma + k] * b[k * mb + j];
    }
  }
}

// c = a + b over n elements; c may be a or b.
inline void mat_sum(const double* a, const double* b, int n, double* c) {
  if (n == 1) {
    c[0] = a[0] + b[0];
    return;
  }
  for (int i = 0; i < n; ++i) c[i] = a[i] + b[i];
}

}  // namespace orvel
