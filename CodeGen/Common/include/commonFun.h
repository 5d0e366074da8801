/* Linear maps between a physical range and the unit interval. Valid C and C++. */
#ifndef COMMONFUN_H
#define COMMONFUN_H

#ifdef __cplusplus
extern "C" {
#endif

/* (u - umin) / (umax - umin): 0 at umin, 1 at umax, not clamped. */
double mapD2wD(double u, double umin, double umax);
/* (umax - umin) * val + umin: back from the unit interval, not clamped. */
double maprD2D(double val, double umin, double umax);

#ifdef __cplusplus
}
#endif

#endif /* COMMONFUN_H */
