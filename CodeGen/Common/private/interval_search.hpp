// Where an input falls among strictly increasing breakpoints, for the lookup
// tables. The interval of the previous call is tried first, then its upper
// neighbour (a slowly moving input stays there: O(1)); otherwise a binary
// search finds it in ceil(log2(n - 1)) halvings.
#pragma once

namespace orvel::lookup {

// The input sits at fraction t from breakpoint i0 towards i1. Inside the
// table i1 = i0 + 1 and 0 <= t < 1; at or past a clipped end i0 = i1 and
// t = 0; past an end in extrapolation t < 0 along the end segment, measured
// from the end breakpoint, so that the end value is met exactly.
struct Position {
  int i0, i1;
  double t;
};

// x holds n >= 2 strictly increasing breakpoints; u is not NaN; hint is the
// interval found by the last call, kept by the caller (0 at start).
inline Position locate(const double* x, int n, double u, bool extrapolate, int& hint) {
  if (u < x[0]) {
    if (!extrapolate) return {0, 0, 0.0};
    return {0, 1, (u - x[0]) / (x[1] - x[0])};
  }
  if (u >= x[n - 1]) {
    if (!extrapolate) return {n - 1, n - 1, 0.0};
    return {n - 1, n - 2, (u - x[n - 1]) / (x[n - 2] - x[n - 1])};
  }
  int i = hint;
  if (i < 0 || i > n - 2 || !(x[i] <= u && u < x[i + 1])) {
    if (i >= 0 && i + 2 <= n - 1 && x[i + 1] <= u && u < x[i + 2]) {
      i = i + 1;
    } else {
      // The last of x[0..n-2] not above u (x[0] is not): halving without a
      // branch on the data, so a jumping input costs no mispredictions.
      const double* base = x;
      int len = n - 1;
      while (len > 1) {
        const int half = len / 2;
        base = base[half] <= u ? base + half : base;
        len -= half;
      }
      i = static_cast<int>(base - x);
    }
    hint = i;
  }
  return {i, i + 1, (u - x[i]) / (x[i + 1] - x[i])};
}

// a + t (b - a); a flat segment gives a even for an infinite t.
inline double blend(double a, double b, double t) {
  const double d = b - a;
  return d == 0.0 ? a : a + t * d;
}

}  // namespace orvel::lookup
