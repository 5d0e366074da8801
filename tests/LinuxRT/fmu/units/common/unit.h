/* The part of a test unit that differs from unit to unit: its real variables
 * (indexed by value reference) and how they evolve. The FMI entry points
 * around it are in unit_skeleton.c. */
#ifndef ORVEL_TEST_UNIT_H
#define ORVEL_TEST_UNIT_H

#define UNIT_MAX_REALS 16

extern const char unit_guid[];
extern const unsigned unit_real_count;

/* Start values; `resources` is the unit's resources folder (a plain path). */
int unit_start(double *r, const char *resources);
/* Derived outputs, refreshed before each read. */
void unit_outputs(double *r);
/* Advance the state from t by h. */
void unit_advance(double *r, double t, double h);

#endif
