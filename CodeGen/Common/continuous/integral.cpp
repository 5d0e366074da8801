#include "blocks.h"
#include "block_io.hpp"
#include "matop.h"
#include "ode_stepper.hpp"

namespace {

using orvel::OdeStepper;

enum Par { step_length, state };

OdeStepper* stepper(python_block* b) { return static_cast<OdeStepper*>(b->ptrPar); }

void inout(python_block* b) { orvel::out(b, 0) = b->realPar[state]; }

// dx/dt = input, over a step of the length the model wrote into realPar[0].
// integralFunc stores each evaluated state into realPar[1]; the result of the
// whole step replaces it afterwards.
void update(python_block* b) {
  if (OdeStepper* s = stepper(b))
    s->advance(get_run_time(), b->realPar[step_length], &b->realPar[state]);
}
void init(python_block* b) {
  if (!stepper(b)) b->ptrPar = new OdeStepper(1, integralFunc, b);
}
void end(python_block* b) {
  delete stepper(b);
  b->ptrPar = nullptr;
}

}  // namespace

extern "C" void integral(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_UPDATE) update(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
