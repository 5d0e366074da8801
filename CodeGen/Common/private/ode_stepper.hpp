// One continuous-state block's integrator: a GSL explicit Runge-Kutta stepper
// (Cash-Karp 4(5)) over the block's right-hand side. Allocated once at init,
// applied once per sub-step without allocating, freed at end.
#pragma once

#include <gsl/gsl_odeiv2.h>

#include <memory>
#include <vector>

#include "pyblock.h"

namespace orvel {

class OdeStepper {
 public:
  using Rhs = int (*)(double t, const double* y, double* f, void* params);

  // rhs is called with the block record as its parameter pointer.
  OdeStepper(std::size_t dimension, Rhs rhs, python_block* block)
      : step_(gsl_odeiv2_step_alloc(gsl_odeiv2_step_rkck, dimension), gsl_odeiv2_step_free),
        y_(dimension),
        yerr_(dimension),
        sys_{rhs, nullptr, dimension, block} {}

  // Advances `state` (dimension entries) by one step of length h. The stepper
  // works on a copy: the right-hand sides store every evaluated state into the
  // block, which must not disturb the base of the step. A failed step gives
  // back the state it started from (GSL restores its copy).
  void advance(double t, double h, double* state) {
    const std::size_t n = y_.size();
    for (std::size_t i = 0; i < n; ++i) y_[i] = state[i];
    gsl_odeiv2_step_apply(step_.get(), t, h, y_.data(), yerr_.data(), nullptr, nullptr, &sys_);
    for (std::size_t i = 0; i < n; ++i) state[i] = y_[i];
  }

 private:
  std::unique_ptr<gsl_odeiv2_step, void (*)(gsl_odeiv2_step*)> step_;
  std::vector<double> y_, yerr_;
  gsl_odeiv2_system sys_;
};

}  // namespace orvel
