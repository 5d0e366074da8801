// The floating-point control laws of the motor-control blocks, as inline
// functions of plain values: the blocks call them on their records, and the
// hand-fused benchmark baseline calls the same functions, so the two cannot
// drift apart.
#pragma once

#include "pid_limit.hpp"

namespace orvel::laws {

// Two-current Clarke transform: beta from phases a and b (c = -a - b).
inline double clarke_beta(double a, double b) { return (b + b + a) / 1.7320508075688772; }

// Inverse Clarke transform from (alpha, beta) to three phase references, the
// phase-a reference being beta, as the space-vector modulation expects.
// Kept on purpose: the coefficient is the decimal 0.866 the controllers were
// tuned with, not sqrt(3)/2.
inline void inverse_clarke(double alpha, double beta, double phase[3]) {
  phase[0] = beta;
  phase[1] = 0.866 * alpha - beta / 2;
  phase[2] = (-beta) / 2 - 0.866 * alpha;
}

// Sector-based space-vector modulation. The sector code comes from the signs
// of the references; a reference of 0 (or NaN) counts as not positive, which
// settles every sector border. The zero-vector time is split equally at both
// ends of the period; sector 7 leaves every time at 0.
inline void space_vector_duties(double VA, double VB, double VC, double duty[3]) {
  double T0 = 0, T1 = 0, T2 = 0;
  const int sector = (VA > 0 ? 1 : 0) + (VB > 0 ? 2 : 0) + (VC > 0 ? 4 : 0);
  const double Va = VA;
  const double Vb = VB + Va;
  const double Vc = VC + Va;
  // The legs switch at first, first + t1 and first + t1 + t2; the sector
  // decides which leg takes which time.
  auto place = [](double t1, double t2, double& first, double& second, double& third) {
    first = ((1 - t1) - t2) / 2;
    second = first + t1;
    third = second + t2;
  };
  switch (sector) {
    case 0: T0 = T1 = T2 = 0.5; break;
    case 1: place(Vc, Vb, T1, T0, T2); break;
    case 2: place(Vb, -Va, T0, T2, T1); break;
    case 3: place(-Vc, Va, T0, T1, T2); break;
    case 4: place(-Va, Vc, T2, T1, T0); break;
    case 5: place(Va, -Vb, T1, T2, T0); break;
    case 6: place(-Vb, -Vc, T2, T0, T1); break;
    default: break;
  }
  duty[0] = (T0 - 0.5) + (T0 - 0.5);
  duty[1] = (T1 - 0.5) + (T1 - 0.5);
  duty[2] = (T2 - 0.5) + (T2 - 0.5);
}

// One run of the floating-point PID law. The integral gain acts as Ki * Kp;
// the derivative term is the raw difference of successive errors times Kd;
// a zero Ki discards the sum, including what the anti-windup left in it.
inline double pid_float_law(double error, double Kp, double Ki, double Kd, double min_val,
                            double max_val, double& error_last, double& integral_sum) {
  if (Ki == 0) integral_sum = 0;
  else integral_sum = (error * Ki) * Kp + integral_sum;
  const double action = (error - error_last) * Kd + (Kp * error + integral_sum);
  error_last = error;
  return limit_with_back_calculation(action, min_val, max_val, integral_sum);
}

}  // namespace orvel::laws
