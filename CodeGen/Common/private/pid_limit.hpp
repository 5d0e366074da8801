// Output limit of the floating-point regulators, with back-calculation
// anti-windup: the excess over a limit is taken out of the integral sum, so
// that proportional + integral + derivative terms add up to the limit.
#pragma once

namespace orvel {

// Both tests are strict (an action equal to a limit is kept as is) and the
// upper limit is tested first. A NaN action passes both unchanged.
inline double limit_with_back_calculation(double action, double min_val, double max_val,
                                          double& integral_sum) {
  if (action > max_val) {
    integral_sum = integral_sum - (action - max_val);
    return max_val;
  }
  if (min_val > action) {
    integral_sum = integral_sum - (action - min_val);
    return min_val;
  }
  return action;
}

}  // namespace orvel
