// The floating-point control laws of the motor-control blocks for C++
// callers: the laws themselves are in orvel_laws.h, which the blocks, the
// generated modules and the hand-fused benchmark baseline all call, so that
// none can drift from the others.
#pragma once

#include "orvel_laws.h"

namespace orvel::laws {

inline double clarke_beta(double a, double b) { return orvel_law_clarke_beta(a, b); }
inline void inverse_clarke(double alpha, double beta, double phase[3]) {
  orvel_law_inverse_clarke(alpha, beta, phase);
}
inline void space_vector_duties(double VA, double VB, double VC, double duty[3]) {
  orvel_law_space_vector(VA, VB, VC, duty);
}
inline double pid_float_law(double error, double Kp, double Ki, double Kd, double min_val,
                            double max_val, double& error_last, double& integral_sum) {
  return orvel_law_pid_float(error, Kp, Ki, Kd, min_val, max_val, &error_last, &integral_sum);
}

}  // namespace orvel::laws
