#include "blocks.h"
#include "orvel_laws.h"
#include "block_io.hpp"
#include "matop.h"
#include "ode_stepper.hpp"
#include "stepping.hpp"

namespace {

using orvel::OdeStepper;

enum Par { step_length, state };

// ptrPar of a block stepping exactly: x <- x + h u needs no working storage,
// but a block that was never initialised (or has ended) must still take no
// step, so ptrPar points at this marker.
char exact_marker;

bool steps_exactly(python_block* b) { return b->ptrPar == &exact_marker; }
OdeStepper* cash_karp(python_block* b) {
  return steps_exactly(b) ? nullptr : static_cast<OdeStepper*>(b->ptrPar);
}

void inout(python_block* b) { orvel::out(b, 0) = orvel_law_integral_output(b->realPar[state]); }

// dx/dt = input, over a step of the length the model wrote into realPar[0].
// The input is held over the step, so x + h u is the exact step. For the
// Cash-Karp stepping, integralFunc stores each evaluated state into
// realPar[1]; the result of the whole step replaces it afterwards.
void update(python_block* b) {
  if (steps_exactly(b))
    b->realPar[state] += b->realPar[step_length] * orvel::in(b, 0);
  else if (OdeStepper* s = cash_karp(b))
    s->advance(get_run_time(), b->realPar[step_length], &b->realPar[state]);
}
void init(python_block* b) {
  if (b->ptrPar) return;
  orvel::Stepping chosen;
  if (!orvel::stepping_of(b, "integral", &chosen)) return;
  if (chosen == orvel::Stepping::exact) b->ptrPar = &exact_marker;
  else b->ptrPar = new OdeStepper(1, integralFunc, b);
}
void end(python_block* b) {
  delete cash_karp(b);
  b->ptrPar = nullptr;
}

}  // namespace

extern "C" void integral(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_UPDATE) update(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
