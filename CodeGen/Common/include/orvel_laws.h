/* The laws of the blocks without devices or hidden state, as static inline
 * functions of plain values: each block's dispatcher calls its law, and a
 * generated module calls the same law on its signal variables directly, so
 * that the compiler sees every value and the two paths give the same results
 * bit for bit. A law reads its inputs before it writes an output unless it
 * says otherwise; state a block keeps lives in its parameters and is passed
 * in. Valid C and C++. */
#ifndef ORVEL_LAWS_H
#define ORVEL_LAWS_H

#include <math.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------ 32-bit words */

/* Truncation toward zero to a signed 32-bit integer. NaN and values whose
 * integer part lies outside the 32-bit range give -2147483648. */
static inline int32_t orvel_to_int32(double x) {
  if (x > -2147483649.0 && x < 2147483648.0) return (int32_t)x;
  return INT32_MIN; /* NaN fails both comparisons and lands here too */
}
/* Arithmetic that wraps instead of overflowing. */
static inline int32_t orvel_wrap_sub(int32_t a, int32_t b) {
  return (int32_t)((uint32_t)a - (uint32_t)b);
}
/* The full 64-bit product truncated to its low 32 bits. */
static inline int32_t orvel_wrap_mul(int32_t a, int32_t b) {
  return (int32_t)(uint32_t)((int64_t)a * (int64_t)b);
}
/* Only the low five bits of the count matter; bits shifted out on the left
 * are lost and the sign bit may change. */
static inline int32_t orvel_shift_left32(int32_t v, int n) {
  return (int32_t)((uint32_t)v << (n & 31));
}

/* Call counter of the decimating regulators: the law runs on the call where
 * the counter reaches fs_div - 1 (wrapping like the regulators' other 32-bit
 * arithmetic); the calls in between hold the output. */
static inline int orvel_law_runs(int32_t cpt, int32_t fs_div) {
  return cpt == orvel_wrap_sub(fs_div, 1);
}
/* The count stops at the top of its range instead of overflowing; with a
 * decimation factor of 0 or less the law never runs and the block holds. */
static inline int32_t orvel_count_hold(int32_t cpt) { return cpt == INT32_MAX ? cpt : cpt + 1; }

/* ------------------------------------------------------------ arithmetic */

static inline double orvel_law_constant(double value) { return value; }
static inline double orvel_law_addition(double a, double b) { return a + b; }
static inline double orvel_law_soustraction(double a, double b) { return a - b; }

/* num / den; 0/0 is taken as 1; any other zero divisor leaves y as it was.
 * NaN divisors divide too. */
static inline void orvel_law_div(double num, double den, double *y) {
  if (den != 0.0) *y = num / den;
  else if (num == 0.0) *y = 1.0;
}

/* The running product lives in the output itself, in input order: an input
 * that is the output reads the product so far. u[i] points at input i. */
static inline void orvel_law_prod(int n, void *const *u, double *y) {
  int i;
  *y = 1.0;
  for (i = 0; i < n; ++i) *y = *y * *(const double *)u[i];
}

/* One lane of the lane-wise product. */
static inline double orvel_law_mult_prod_lane(double a, double b) { return a * b; }

/* A scalar gain: the matrix gain's sum of one product, from 0. */
static inline double orvel_law_gain(double k, double u) {
  double y = 0;
  y += k * u;
  return y;
}

/* A value passed on unchanged (type markers, published probes). */
static inline double orvel_law_identity(double u) { return u; }

/* ------------------------------------------------------------ motor control */

/* Multiplication by 2^n of the 32-bit integer value (count modulo 32). */
static inline double orvel_law_shift_left(double u, int n) {
  return (double)orvel_shift_left32(orvel_to_int32(u), n);
}

/* Two-current Clarke transform: beta from phases a and b (c = -a - b);
 * alpha is a itself. */
static inline double orvel_law_clarke_beta(double a, double b) {
  return (b + b + a) / 1.7320508075688772;
}

/* The two-current Clarke transform of phases a and b into (alpha, beta). */
static inline void orvel_law_clarke(double a, double b, double ab[2]) {
  ab[0] = a;
  ab[1] = orvel_law_clarke_beta(a, b);
}

/* Inverse Clarke transform from (alpha, beta) to three phase references, the
 * phase-a reference being beta, as the space-vector modulation expects.
 * Kept on purpose: the coefficient is the decimal 0.866 the controllers were
 * tuned with, not sqrt(3)/2. */
static inline void orvel_law_inverse_clarke(double alpha, double beta, double phase[3]) {
  phase[0] = beta;
  phase[1] = 0.866 * alpha - beta / 2;
  phase[2] = (-beta) / 2 - 0.866 * alpha;
}

/* Park transform of (alpha, beta) by the angle's sine s and cosine c. */
static inline void orvel_law_park(double alpha, double beta, double s, double c, double dq[2]) {
  dq[0] = beta * s + alpha * c;
  dq[1] = beta * c - alpha * s;
}
/* Inverse Park transform of (d, q). */
static inline void orvel_law_inverse_park(double d, double q, double s, double c, double ab[2]) {
  ab[0] = d * c - q * s;
  ab[1] = q * c + d * s;
}

/* The angle is a fraction of a turn offset by half a turn, so u = 0.5 is
 * angle 0. The factor is 2 * pi as a double literal. */
static inline double orvel_law_cos_turn(double u) { return cos((u - 0.5) * 6.283185307179586); }
static inline double orvel_law_sin_turn(double u) { return sin((u - 0.5) * 6.283185307179586); }

/* Sector-based space-vector modulation. The sector code comes from the signs
 * of the references; a reference of 0 (or NaN) counts as not positive, which
 * settles every sector border. The zero-vector time is split equally at both
 * ends of the period; sector 7 leaves every time at 0. The legs switch at
 * first, first + t1 and first + t1 + t2; the sector decides which leg takes
 * which time. */
static inline void orvel_law_svm_place(double t1, double t2, double *first, double *second,
                                       double *third) {
  *first = ((1 - t1) - t2) / 2;
  *second = *first + t1;
  *third = *second + t2;
}
static inline void orvel_law_space_vector(double VA, double VB, double VC, double duty[3]) {
  double T0 = 0, T1 = 0, T2 = 0;
  const int sector = (VA > 0 ? 1 : 0) + (VB > 0 ? 2 : 0) + (VC > 0 ? 4 : 0);
  const double Va = VA;
  const double Vb = VB + Va;
  const double Vc = VC + Va;
  switch (sector) {
    case 0: T0 = T1 = T2 = 0.5; break;
    case 1: orvel_law_svm_place(Vc, Vb, &T1, &T0, &T2); break;
    case 2: orvel_law_svm_place(Vb, -Va, &T0, &T2, &T1); break;
    case 3: orvel_law_svm_place(-Vc, Va, &T0, &T1, &T2); break;
    case 4: orvel_law_svm_place(-Va, Vc, &T2, &T1, &T0); break;
    case 5: orvel_law_svm_place(Va, -Vb, &T1, &T2, &T0); break;
    case 6: orvel_law_svm_place(-Vb, -Vc, &T2, &T0, &T1); break;
    default: break;
  }
  duty[0] = (T0 - 0.5) + (T0 - 0.5);
  duty[1] = (T1 - 0.5) + (T1 - 0.5);
  duty[2] = (T2 - 0.5) + (T2 - 0.5);
}

/* Output limit of the floating-point regulators, with back-calculation
 * anti-windup: the excess over a limit is taken out of the integral sum, so
 * that proportional + integral + derivative terms add up to the limit. Both
 * tests are strict (an action equal to a limit is kept as is) and the upper
 * limit is tested first. A NaN action passes both unchanged. */
static inline double orvel_limit_with_back_calculation(double action, double min_val,
                                                       double max_val, double *integral_sum) {
  if (action > max_val) {
    *integral_sum = *integral_sum - (action - max_val);
    return max_val;
  }
  if (min_val > action) {
    *integral_sum = *integral_sum - (action - min_val);
    return min_val;
  }
  return action;
}

/* One run of the floating-point PID law. The integral gain acts as Ki * Kp;
 * the derivative term is the raw difference of successive errors times Kd;
 * a zero Ki discards the sum, including what the anti-windup left in it. */
static inline double orvel_law_pid_float(double error, double Kp, double Ki, double Kd,
                                         double min_val, double max_val, double *error_last,
                                         double *integral_sum) {
  double action;
  if (Ki == 0) *integral_sum = 0;
  else *integral_sum = (error * Ki) * Kp + *integral_sum;
  action = (error - *error_last) * Kd + (Kp * error + *integral_sum);
  *error_last = error;
  return orvel_limit_with_back_calculation(action, min_val, max_val, integral_sum);
}

/* The decimated regulator of pid_FLOAT_function on its parameters: the law
 * runs once every 10 * N calls (N = ip[0]) and the output is held in between.
 * p: Kp, Ki, Kd, min, max, then the state (last error, integral sum, held
 * output); ip[1] counts the calls. Returns the output. */
static inline double orvel_law_pid_float_decimated(double error, double *p, int *ip) {
  const int32_t cpt = ip[1];
  if (orvel_law_runs(cpt, orvel_wrap_mul(10, ip[0]))) {
    double error_last = p[5], integral_sum = p[6];
    const double action =
        orvel_law_pid_float(error, p[0], p[1], p[2], p[3], p[4], &error_last, &integral_sum);
    p[5] = error_last;
    p[6] = integral_sum;
    p[7] = action;
    ip[1] = 0;
    return action;
  }
  ip[1] = orvel_count_hold(cpt);
  return p[7]; /* the output held since the last run */
}

#ifdef __cplusplus
}
#endif

#endif /* ORVEL_LAWS_H */
