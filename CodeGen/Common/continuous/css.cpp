#include <gsl/gsl_linalg.h>
#include <gsl/gsl_matrix.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "blocks.h"
#include "orvel_laws.h"
#include "block_io.hpp"
#include "matop.h"
#include "matrix_kernels.hpp"
#include "ode_stepper.hpp"
#include "scratch.hpp"
#include "stepping.hpp"

namespace {

using orvel::OdeStepper;

// Sizes and positions of the matrices inside realPar, by intPar index.
enum Layout { nx, ni, no, iA, iB, iC, iD, iX };

double* at(python_block* b, Layout index) { return &b->realPar[b->intPar[index]]; }

// One sub-step of X' = A X + B u, u held, over the length in realPar[0].
class Stepper {
 public:
  virtual ~Stepper() = default;
  virtual void advance(python_block* b) = 0;
};

// cssFunc takes the derivative at the state stored in the block, not at the
// state it is asked about. A multi-stage step asks about several states, so
// each is stored first: every stage then gets A*y + B*u for its own y.
int rhs_at_asked_state(double t, const double* y, double* f, void* params) {
  auto* b = static_cast<python_block*>(params);
  double* X = at(b, iX);
  for (int i = 0; i < b->intPar[nx]; ++i) X[i] = y[i];
  return cssFunc(t, y, f, params);
}

class CashKarpStep final : public Stepper {
 public:
  explicit CashKarpStep(python_block* b)
      : ode_(static_cast<std::size_t>(b->intPar[nx]), rhs_at_asked_state, b) {}
  void advance(python_block* b) override { ode_.advance(get_run_time(), b->realPar[0], at(b, iX)); }

 private:
  OdeStepper ode_;
};

// Bit for bit, so that a NaN parameter does not recompute at every step.
bool same_bits(const double* a, const double* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    unsigned long long x, y;
    std::memcpy(&x, &a[i], sizeof x);
    std::memcpy(&y, &b[i], sizeof y);
    if (x != y) return false;
  }
  return true;
}

// The closed-form step for an input held over the step:
//   X <- X + (E X + G u),  E = e^{A h} - I,  G = W B,  W = integral_0^h e^{A s} ds.
// W is the top right block of the exponential of the augmented matrix
// [[A h, I h], [0, 0]] (GSL's scaling and squaring); E is then A W. Taking E
// as A W rather than e^{A h} - I keeps its full precision when e^{A h} is
// close to I, as it is for steps short against the time constants, and
// adding the increment to X keeps an equilibrium where it is.
//
// E and G are computed at the first step and again only when h, A or B
// differ from the values they were made for: the model writes h before
// every sub-step loop, usually the same length. Everything else is
// allocated here, so that the other steps allocate nothing.
class ExactStep final : public Stepper {
 public:
  explicit ExactStep(python_block* b)
      : n_(static_cast<std::size_t>(b->intPar[nx])),
        m_(static_cast<std::size_t>(b->intPar[ni])),
        A_(n_ * n_),
        B_(n_ * m_),
        E_(n_ * n_),
        G_(n_ * m_),
        u_(m_),
        d_(n_),
        augmented_(gsl_matrix_calloc(2 * n_, 2 * n_), gsl_matrix_free),
        exponential_(gsl_matrix_alloc(2 * n_, 2 * n_), gsl_matrix_free) {}

  void advance(python_block* b) override {
    const double h = b->realPar[0];
    const double* A = at(b, iA);
    const double* B = at(b, iB);
    double* X = at(b, iX);
    if (n_ == 1 && m_ == 1) {
      // The one-state, one-input systems of the phase models: the general
      // path below with its loops unrolled, the same operations in the same order.
      if (!prepared_ || !same_bits(&h, &h_, 1) || !same_bits(A, A_.data(), 1) ||
          !same_bits(B, B_.data(), 1))
        prepare(h, A, B);
      double ex = 0, gu = 0;
      ex += E_[0] * X[0];
      gu += G_[0] * orvel::in(b, 0);
      X[0] += ex + gu;
      return;
    }
    if (!prepared_ || !same_bits(&h, &h_, 1) || !same_bits(A, A_.data(), A_.size()) ||
        !same_bits(B, B_.data(), B_.size()))
      prepare(h, A, B);
    for (std::size_t k = 0; k < m_; ++k) u_[k] = orvel::in(b, static_cast<int>(k));
    for (std::size_t i = 0; i < n_; ++i) {
      double ex = 0, gu = 0;
      for (std::size_t j = 0; j < n_; ++j) ex += E_[i * n_ + j] * X[j];
      for (std::size_t k = 0; k < m_; ++k) gu += G_[i * m_ + k] * u_[k];
      d_[i] = ex + gu;
    }
    for (std::size_t i = 0; i < n_; ++i) X[i] += d_[i];
  }

 private:
  [[gnu::noinline, gnu::cold]] void prepare(double h, const double* A, const double* B) {
    prepared_ = true;
    h_ = h;
    std::memcpy(A_.data(), A, A_.size() * sizeof(double));
    if (!B_.empty()) std::memcpy(B_.data(), B, B_.size() * sizeof(double));
    gsl_matrix* M = augmented_.get();
    bool finite = std::isfinite(h);
    for (std::size_t i = 0; i < n_; ++i) {
      for (std::size_t j = 0; j < n_; ++j) {
        const double v = A[i * n_ + j] * h;
        finite = finite && std::isfinite(v);
        gsl_matrix_set(M, i, j, v);
      }
      gsl_matrix_set(M, i, n_ + i, h);
    }
    // The exponential of a matrix with a non-finite entry is not defined (and
    // would send GSL's scaling count out of range): such a system steps to NaN.
    if (!finite) {
      for (double& e : E_) e = NAN;
      for (double& g : G_) g = NAN;
      return;
    }
    gsl_linalg_exponential_ss(M, exponential_.get(), GSL_PREC_DOUBLE);
    const gsl_matrix* F = exponential_.get();
    auto W = [&](std::size_t i, std::size_t j) { return gsl_matrix_get(F, i, n_ + j); };
    for (std::size_t i = 0; i < n_; ++i) {
      for (std::size_t j = 0; j < n_; ++j) {
        double s = 0;
        for (std::size_t k = 0; k < n_; ++k) s += A[i * n_ + k] * W(k, j);
        E_[i * n_ + j] = s;
      }
      for (std::size_t j = 0; j < m_; ++j) {
        double s = 0;
        for (std::size_t k = 0; k < n_; ++k) s += W(i, k) * B[k * m_ + j];
        G_[i * m_ + j] = s;
      }
    }
  }

  std::size_t n_, m_;
  bool prepared_ = false;
  double h_ = 0;                  // the step length E and G were made for
  std::vector<double> A_, B_;     // and the matrices
  std::vector<double> E_, G_;     // e^{A h} - I (n x n), W B (n x m), row-major
  std::vector<double> u_, d_;     // inputs, increments
  std::unique_ptr<gsl_matrix, void (*)(gsl_matrix*)> augmented_, exponential_;
};

Stepper* stepper(python_block* b) { return static_cast<Stepper*>(b->ptrPar); }

// The general output path, out of line: its working vectors would otherwise
// give the scalar calls their stack frame.
[[gnu::noinline]] void matrix_output(python_block* b) {
  const int n = b->intPar[nx], m = b->intPar[ni], p = b->intPar[no];
  orvel::Scratch<> work(static_cast<std::size_t>(m) + 3 * static_cast<std::size_t>(p));
  double* U = work.data();
  double* CX = U + m;
  double* DU = CX + p;
  double* Y = DU + p;
  for (int i = 0; i < m; ++i) U[i] = orvel::in(b, i);
  orvel::mat_mult(at(b, iC), p, n, at(b, iX), 1, CX);
  orvel::mat_mult(at(b, iD), p, m, U, 1, DU);
  orvel::mat_sum(CX, DU, p, Y);
  for (int j = 0; j < p; ++j) orvel::out(b, j) = Y[j];
}

// Outputs C*X + D*u; every input is read before any output is written.
void inout(python_block* b) {
  if (b->intPar[nx] == 1 && b->intPar[ni] == 1 && b->intPar[no] == 1) {
    // The one-state, one-input phase models of the simulations: the general
    // path with its loops unrolled, the same operations in the same order.
    orvel::out(b, 0) = orvel_law_state_space_scalar(*at(b, iC), *at(b, iX), *at(b, iD), orvel::in(b, 0));
    return;
  }
  matrix_output(b);
}

// X advances by one step of the length the model wrote into realPar[0].
void update(python_block* b) {
  if (Stepper* s = stepper(b)) s->advance(b);
}
// A block without states has nothing to integrate.
void init(python_block* b) {
  if (stepper(b) || b->intPar[nx] <= 0) return;
  orvel::Stepping chosen;
  if (!orvel::stepping_of(b, "css", &chosen)) return;
  if (chosen == orvel::Stepping::exact) b->ptrPar = static_cast<Stepper*>(new ExactStep(b));
  else b->ptrPar = static_cast<Stepper*>(new CashKarpStep(b));
}
void end(python_block* b) {
  delete stepper(b);
  b->ptrPar = nullptr;
}

}  // namespace

extern "C" void css(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_UPDATE) update(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
