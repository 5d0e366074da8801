/* Dense row-major matrix helpers and the right-hand sides of the
 * continuous-state blocks. Valid C and C++. */
#ifndef MATOP_H
#define MATOP_H

#ifdef __cplusplus
extern "C" {
#endif

/* c (na x mb) = a (na x ma) * b (nb x mb); -1 when ma != nb. c must not
 * overlap a or b. */
int matmult(double *a, int na, int ma, double *b, int nb, int mb, double *c);
/* c (na x ma) = a + b; -1 when the shapes differ. c may be a or b. */
int matsum(double *a, int na, int ma, double *b, int nb, int mb, double *c);

/* ODE right-hand sides in the GNU Scientific Library's system-function form;
 * params is the block's python_block record. */
int integralFunc(double t, const double *y, double *f, void *params);
int cssFunc(double t, const double *y, double *f, void *params);

#ifdef __cplusplus
}
#endif

#endif /* MATOP_H */
