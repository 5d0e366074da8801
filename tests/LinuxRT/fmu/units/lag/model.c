/* First-order lag tau x' = u - x, advanced with its exact solution for an
 * input held over the step. The time constant is read from the unit's
 * resources, so a unit that runs at all was unpacked where it was told. */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "unit.h"

enum { X, U, TAU, COUNT };

const char unit_guid[] = "{6f1c2f43-0000-4000-8000-1a9000000002}";
const unsigned unit_real_count = COUNT;

int unit_start(double *r, const char *resources) {
  char path[4096];
  snprintf(path, sizeof path, "%stau.txt", resources);
  FILE *f = fopen(path, "r");
  if (f == NULL) return -1;
  double tau = 0;
  const int ok = fscanf(f, "%lf", &tau) == 1 && tau > 0;
  fclose(f);
  if (!ok) return -1;
  r[X] = 0.0;
  r[U] = 0.0;
  r[TAU] = tau;
  return 0;
}

void unit_outputs(double *r) { (void)r; }

void unit_advance(double *r, double t, double h) {
  (void)t;
  r[X] = r[U] + (r[X] - r[U]) * exp(-h / r[TAU]);
}
