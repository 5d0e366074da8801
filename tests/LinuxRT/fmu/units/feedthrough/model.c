/* Gain and feed-through: y = k u1 and d = u1 - u2 follow the inputs at once;
 * `time` shows how far the unit has been advanced. */
#include "unit.h"

#ifndef UNIT_GUID
#define UNIT_GUID "{6f1c2f43-0000-4000-8000-feedf00d0001}"
#endif

enum { U1, K, Y, TIME, U2, D, COUNT };

const char unit_guid[] = UNIT_GUID;
const unsigned unit_real_count = COUNT;

int unit_start(double *r, const char *resources) {
  (void)resources;
  for (int k = 0; k < COUNT; ++k) r[k] = 0.0;
  r[K] = 2.0;
  return 0;
}

void unit_outputs(double *r) {
  r[Y] = r[K] * r[U1];
  r[D] = r[U1] - r[U2];
}

void unit_advance(double *r, double t, double h) { r[TIME] = t + h; }
