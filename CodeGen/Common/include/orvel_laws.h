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

/* One lane of a scalar gain on every input. */
static inline double orvel_law_scaled(double u, double k) { return k * u; }

/* The sign of input i in a sum's sign list: one + or - per input, or empty
 * for all +. A sum is taken left to right: its first term, then each next. */
static inline double orvel_law_sum_sign(const char *signs, int i) {
  return signs[0] != '\0' && signs[i] == '-' ? -1.0 : 1.0;
}
static inline double orvel_law_sum_first(double sign, double u) { return sign * u; }
static inline double orvel_law_sum_next(double y, double sign, double u) { return y + sign * u; }

/* A value passed on unchanged (type markers, published probes). */
static inline double orvel_law_identity(double u) { return u; }

/* One lane of the lane-wise difference. */
static inline double orvel_law_mult_sub_lane(double a, double b) { return a - b; }

/* ------------------------------------------------------------ maps, lane by lane */

static inline double orvel_law_abs(double u) { return fabs(u); }
/* 1, -1 or 0 by the sign; -0 gives 0, NaN passes. */
static inline double orvel_law_sign(double u) {
  return u > 0 ? 1.0 : u < 0 ? -1.0 : u == 0 ? 0.0 : u;
}
static inline double orvel_law_saturation(double u, double lower, double upper) {
  return u > upper ? upper : u < lower ? lower : u;
}
/* 0 inside [lower, upper], the distance beyond it outside; NaN passes. */
static inline double orvel_law_dead_zone(double u, double lower, double upper) {
  return u > upper ? u - upper : u < lower ? u - lower : u == u ? 0.0 : u;
}
/* The nearest multiple of the interval q (halves away from zero). */
static inline double orvel_law_quantizer(double u, double q) { return q * round(u / q); }
/* Coulomb plus viscous friction of a speed; without viscous friction the
 * term is 0 even at an infinite speed; at rest 0, NaN passes. */
static inline double orvel_law_friction(double u, double coulomb, double viscous) {
  const double v = viscous != 0 ? viscous * u : 0.0;
  return u > 0 ? coulomb + v : u < 0 ? v - coulomb : u == 0 ? 0.0 : u;
}
/* Horner's scheme over n coefficients, highest power first. */
static inline double orvel_law_polynomial(double u, const double *p, int n) {
  double y = p[0];
  int k;
  for (k = 1; k < n; ++k) y = y * u + p[k];
  return y;
}

/* ------------------------------------------------------------ logic */

/* Relations by number: ==, !=, <, <=, >, >= (any other number: >=). IEEE
 * comparisons: with a NaN operand every relation is false except "!=".
 * Logical signals travel as 1.0 (true) and 0.0 (false). */
static inline double orvel_law_relation(int relation, double a, double b) {
  int v;
  switch (relation) {
    case 0: v = a == b; break;
    case 1: v = a != b; break;
    case 2: v = a < b; break;
    case 3: v = a <= b; break;
    case 4: v = a > b; break;
    default: v = a >= b; break;
  }
  return v ? 1.0 : 0.0;
}
/* An input is true when non-zero (NaN is true). */
static inline int orvel_law_is_true(double u) { return u != 0.0; }
/* and, or, xor (odd count), not, nand, nor (any other number) over n
 * inputs of which true_count are true. */
static inline double orvel_law_logical(int op, int n, int true_count) {
  int v;
  switch (op) {
    case 0: v = true_count == n; break;
    case 1: v = true_count != 0; break;
    case 2: v = (true_count & 1) != 0; break;
    case 3: v = true_count == 0; break;
    case 4: v = true_count != n; break;
    default: v = true_count == 0; break;
  }
  return v ? 1.0 : 0.0;
}
/* Whether the switch passes its first data input: the control at least the
 * threshold (criterion 0), above it (1), or non-zero (any other). */
static inline int orvel_law_switch_first(int criterion, double control, double threshold) {
  switch (criterion) {
    case 0: return control >= threshold;
    case 1: return control > threshold;
    default: return control != 0.0;
  }
}
/* The data input (0-based, of `data`) a multiport switch passes: the
 * rounded control less the first index, held to the range; NaN and values
 * above the range take the last. */
static inline int orvel_law_multiport_port(double control, int first_index, int data) {
  const double k = round(control) - first_index;
  if (k >= 0 && k < data) return (int)k;
  if (k < 0) return 0;
  return data - 1;
}

/* ------------------------------------------------------------ lookups */

/* Where an input falls among n >= 2 strictly increasing breakpoints x: at
 * fraction t from breakpoint i0 towards i1. Inside the table i1 = i0 + 1 and
 * 0 <= t < 1; at or past a clipped end i0 = i1 and t = 0; past an end in
 * extrapolation t < 0 along the end segment, measured from the end
 * breakpoint, so that the end value is met exactly. u is not NaN. *hint is
 * the interval found by the last call (0 at start): it is tried first, then
 * its upper neighbour (a slowly moving input stays there), otherwise a
 * binary search finds the interval. The hint changes the search, never the
 * result. */
typedef struct {
  int i0, i1;
  double t;
} orvel_lookup_position;

static inline orvel_lookup_position orvel_lookup_at(int i0, int i1, double t) {
  orvel_lookup_position p;
  p.i0 = i0;
  p.i1 = i1;
  p.t = t;
  return p;
}

static inline orvel_lookup_position orvel_lookup_locate(const double *x, int n, double u,
                                                        int extrapolate, int *hint) {
  int i;
  if (u < x[0]) {
    if (!extrapolate) return orvel_lookup_at(0, 0, 0.0);
    return orvel_lookup_at(0, 1, (u - x[0]) / (x[1] - x[0]));
  }
  if (u >= x[n - 1]) {
    if (!extrapolate) return orvel_lookup_at(n - 1, n - 1, 0.0);
    return orvel_lookup_at(n - 1, n - 2, (u - x[n - 1]) / (x[n - 2] - x[n - 1]));
  }
  i = *hint;
  if (i < 0 || i > n - 2 || !(x[i] <= u && u < x[i + 1])) {
    if (i >= 0 && i + 2 <= n - 1 && x[i + 1] <= u && u < x[i + 2]) {
      i = i + 1;
    } else {
      /* The last of x[0..n-2] not above u (x[0] is not): halving without a
       * branch on the data, so a jumping input costs no mispredictions. */
      const double *base = x;
      int len = n - 1;
      while (len > 1) {
        const int half = len / 2;
        base = base[half] <= u ? base + half : base;
        len -= half;
      }
      i = (int)(base - x);
    }
    *hint = i;
  }
  return orvel_lookup_at(i, i + 1, (u - x[i]) / (x[i + 1] - x[i]));
}

/* a + t (b - a); a flat segment gives a even for an infinite t. */
static inline double orvel_lookup_blend(double a, double b, double t) {
  const double d = b - a;
  return d == 0.0 ? a : a + t * d;
}

/* A one-dimensional table: n breakpoints, then n values; NaN passes. */
static inline double orvel_law_lookup_1d(double u, const double *table, int n, int extrapolate,
                                         int *hint) {
  orvel_lookup_position at;
  if (isnan(u)) return u;
  at = orvel_lookup_locate(table, n, u, extrapolate, hint);
  return orvel_lookup_blend(table[n + at.i0], table[n + at.i1], at.t);
}

/* ------------------------------------------------------------ motor control */

/* Multiplication by 2^n of the 32-bit integer value (count modulo 32). */
static inline double orvel_law_shift_left(double u, int n) {
  return (double)orvel_shift_left32(orvel_to_int32(u), n);
}

/* Truncation toward zero to 32 bits, as a signal. */
static inline double orvel_law_convert_to_int(double u) { return (double)orvel_to_int32(u); }
/* Division by 2^n of the 32-bit integer value, rounding toward minus
 * infinity (count modulo 32). */
static inline double orvel_law_shift_right(double u, int n) {
  return (double)(orvel_to_int32(u) >> (n & 31));
}

/* Wraps an angle in radians into [-pi, pi] and gives it in units of pi.
 * NaN takes the last branch and comes out as NaN. Whole turns are removed
 * counting toward zero; beyond about 1.3e10 rad the turn count no longer
 * fits 32 bits and the exact floating-point remainder takes over (infinity
 * gives NaN). Kept on purpose: the decimal values of pi the controllers were
 * tuned with, not the library's. */
static inline double orvel_law_drop_turns(double t) {
  const double turns = t / 6.28318530718;
  if (turns > -2147483649.0 && turns < 2147483648.0)
    return t - (int32_t)turns * 6.28318530718;
  return fmod(t, 6.28318530718);
}
static inline double orvel_law_modulo_pi(double x) {
  double result;
  if (x > -3.14159265359 && x > 3.14159265359)
    result = orvel_law_drop_turns(x - 3.14159265359) - 3.14159265359;
  else if (-3.14159265359 < x && x <= 3.14159265359) result = x;
  else result = orvel_law_drop_turns(x + 3.14159265359) + 3.14159265359;
  return 0.3183098861837697 * result;
}

/* Ideal three-phase inverter on a star-connected load: phase-to-neutral
 * voltages from the three leg duty cycles. The factor 8 is the bus scale
 * the simulation was built for; it is not a parameter. */
static inline void orvel_law_inverter(double v1, double v2, double v3, double v[3]) {
  v[0] = 8.0 * ((2 * v1 - v2) - v3);
  v[1] = 8.0 * ((2 * v2 - v1) - v3);
  v[2] = 8.0 * ((-v1 - v2) + 2 * v3);
}

/* Back-EMF shapes of the three phases for angle theta and constant K.
 * Kept on purpose: the shifts are 2/3 and 4/3 of 3.14159265359 as written,
 * not of the library's pi, so phases b and c differ slightly from the ideal
 * +-sqrt(3)/2 at theta = 0; the simulation's recordings rely on it. */
static inline void orvel_law_back_emf(double theta, double K, double e[3]) {
  e[0] = (-K) * sin(theta);
  e[1] = (-K) * sin(theta - 2.0943951023933334);
  e[2] = (-K) * sin(theta - 4.188790204786667);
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

/* ------------------------------------------------------------ continuous blocks */
/* Their outputs; the steps of their states stay with their dispatchers. */

/* An integrator's output: its state. */
static inline double orvel_law_integral_output(double x) { return x; }

/* A state-space block's output C X + D u for one state, one input and one
 * output: each product summed from 0, as the matrix path sums them. */
static inline double orvel_law_state_space_scalar(double c, double x, double d, double u) {
  double cx = 0, du = 0;
  cx += c * x;
  du += d * u;
  return cx + du;
}

/* ------------------------------------------------------------ discrete blocks */
/* The state a discrete block keeps behind its record's ptrPar (made by its
 * init, freed by its end). A generated module passes the record's own
 * state to the laws, so that both paths work on the same state. */

static inline double orvel_law_clamp(double v, double lo, double hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

/* Zero-order hold: the input is sampled when the count is 0; the update
 * advances the count and wraps it at the hold length. */
typedef struct {
  int count;   /* periods since the last sample */
  double held; /* the value held */
} orvel_zero_order_hold_state;
static inline double orvel_law_zero_order_hold_output(orvel_zero_order_hold_state *st, double u) {
  if (st->count == 0) st->held = u;
  return st->held;
}
static inline void orvel_law_zero_order_hold_update(orvel_zero_order_hold_state *st, int multiple) {
  if (++st->count >= multiple) st->count = 0;
}

/* Discrete derivative K (u(k) - u(k-1)) / T. */
typedef struct {
  double previous; /* u(k-1) */
  double u;        /* u(k), held for the update */
  double step;     /* T */
} orvel_discrete_derivative_state;
static inline double orvel_law_discrete_derivative_output(orvel_discrete_derivative_state *st,
                                                          double u, double gain) {
  st->u = u;
  return gain * (st->u - st->previous) / st->step;
}
static inline void orvel_law_discrete_derivative_update(orvel_discrete_derivative_state *st) {
  st->previous = st->u;
}

/* First-order filter x <- x + a (u - x), a = 1 - e^(-T/tau) (1 for tau 0 or
 * less), made again when tau changes. */
typedef struct {
  double x;
  double tau;  /* the tau that a was computed for */
  double a;
  double step; /* T */
} orvel_first_order_filter_state;
static inline double orvel_law_smoothing(double tau, double step) {
  return tau > 0 ? -expm1(-step / tau) : 1.0;
}
static inline double orvel_law_first_order_filter_output(const orvel_first_order_filter_state *st) {
  return st->x;
}
static inline void orvel_law_first_order_filter_update(orvel_first_order_filter_state *st,
                                                       double tau, double u) {
  if (tau != st->tau) {
    st->tau = tau;
    st->a = orvel_law_smoothing(tau, st->step);
  }
  /* a = 1 (tau = 0) copies the input: x + 1 (u - x) can miss it by an ulp. */
  st->x = st->a == 1.0 ? u : st->x + st->a * (u - st->x);
}

/* Discrete integrator with limits and a reset input, by the rule `method`
 * (0 forward Euler, 1 backward Euler, any other trapezoidal). p: gain,
 * initial value, lower and upper limit. reset: the reset input is non-zero. */
typedef struct {
  double x;    /* state x(k) */
  double u;    /* input of this period, for the update */
  double y;    /* output of this period */
  int reset;
  double step; /* T, read once at init */
} orvel_discrete_integrator_state;
static inline double orvel_law_discrete_integrator_output(orvel_discrete_integrator_state *st,
                                                          const double *p, int method, double u,
                                                          int reset) {
  st->reset = reset;
  if (st->reset) {
    st->y = orvel_law_clamp(p[1], p[2], p[3]);
  } else {
    switch (method) {
      case 0: st->y = st->x; break; /* the input is read by the update */
      case 1:
        st->u = u;
        st->y = orvel_law_clamp(st->x + p[0] * st->step * st->u, p[2], p[3]);
        break;
      default:
        st->u = u;
        st->y = orvel_law_clamp(st->x + p[0] * st->step * 0.5 * st->u, p[2], p[3]);
        break;
    }
  }
  return st->y;
}
static inline void orvel_law_discrete_integrator_update(orvel_discrete_integrator_state *st,
                                                        const double *p, int method, double u) {
  if (st->reset) {
    st->x = st->y;
    return;
  }
  switch (method) {
    case 0: st->x = orvel_law_clamp(st->y + p[0] * st->step * u, p[2], p[3]); break;
    case 1: st->x = st->y; break;
    default: st->x = orvel_law_clamp(st->y + p[0] * st->step * 0.5 * st->u, p[2], p[3]); break;
  }
}

#ifdef __cplusplus
}
#endif

#endif /* ORVEL_LAWS_H */
