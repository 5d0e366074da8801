// Where an input falls among strictly increasing breakpoints, for the lookup
// tables (the search itself: orvel_lookup_locate in orvel_laws.h).
#pragma once

#include "orvel_laws.h"

namespace orvel::lookup {

using Position = orvel_lookup_position;

inline Position locate(const double* x, int n, double u, bool extrapolate, int& hint) {
  return orvel_lookup_locate(x, n, u, extrapolate ? 1 : 0, &hint);
}

inline double blend(double a, double b, double t) { return orvel_lookup_blend(a, b, t); }

}  // namespace orvel::lookup
