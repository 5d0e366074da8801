// Output limit of the floating-point regulators, with back-calculation
// anti-windup (the law itself: orvel_limit_with_back_calculation in
// orvel_laws.h).
#pragma once

#include "orvel_laws.h"

namespace orvel {

inline double limit_with_back_calculation(double action, double min_val, double max_val,
                                          double& integral_sum) {
  return orvel_limit_with_back_calculation(action, min_val, max_val, &integral_sum);
}

}  // namespace orvel
