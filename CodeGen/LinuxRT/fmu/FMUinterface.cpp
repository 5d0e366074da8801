// One FMI 2.0 co-simulation unit embedded as a block: the unit's outputs are
// read at the start of each output step, the block's inputs written, and the
// unit advanced by the block's period in steps of its communication size.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "blocks.h"
#include "block_io.hpp"
#include "fmu_fun.h"

namespace {

using orvel::in;
using orvel::out;

// A unit that keeps refusing a step would otherwise hold the model thread
// for ever.
constexpr int kDoStepAttempts = 1000;
// What is left of a block period below this fraction of a communication step
// is rounding of the accumulated time, not a step still to make.
constexpr double kStepRemainder = 1e-6;

struct fmustruct {
  FMU* fmu;
  fmi2Component c;
  // The unit may keep the pointer it was given until freeInstance.
  fmi2CallbackFunctions callbacks;
  std::vector<fmi2ValueReference> inputRefs, outputRefs;
  std::vector<fmi2Real> inputValues, outputValues;  // sized once, at init
};

[[noreturn]] void quit(const char* message) {
  std::printf("%s", message);
  std::exit(1);
}

void init(python_block* b) {
  // A communication step that is not positive would never reach the end of
  // the block period.
  if (!(b->realPar[1] > 0.0))
    quit("could not initialize model; the communication step size must be positive\n");
  auto* s = new fmustruct{static_cast<FMU*>(std::calloc(1, sizeof(FMU))), nullptr,
                          fmi2CallbackFunctions{fmuLogger, std::calloc, std::free, nullptr, nullptr},
                          {}, {}, {}, {}};
  // Held by the record from the start, so that a start-up that ends the
  // process leaves nothing unreachable behind.
  b->ptrPar = s;
  if (s->fmu == nullptr) quit("could not instantiate model; out of memory\n");
  FMU* fmu = s->fmu;
  loadFMU(fmu, b->str);
  char* resourceLocation = getTempResourcesLocation(b->str);
  if (resourceLocation == nullptr) quit("could not instantiate model; out of memory\n");

  ModelDescription* md = fmu->modelDescription;
  const char* guid = getAttributeValue(reinterpret_cast<Element*>(md), att_guid);
  const char* instanceName =
      getAttributeValue(reinterpret_cast<Element*>(getCoSimulation(md)), att_modelIdentifier);
  s->c = fmu->instantiate(instanceName, fmi2CoSimulation, guid, resourceLocation, &s->callbacks,
                          fmi2False, fmi2False);
  std::free(resourceLocation);
  if (s->c == nullptr) quit("could not instantiate model");

  fmi2Real tolerance = 0.0;
  fmi2Boolean toleranceDefined = fmi2False;
  if (Element* experiment = getDefaultExperiment(md)) {
    ValueStatus vs = valueMissing;
    tolerance = getAttributeDouble(experiment, att_tolerance, &vs);
    if (vs == valueDefined) toleranceDefined = fmi2True;
  }
  if (fmu->setupExperiment(s->c, toleranceDefined, tolerance, 0.0, fmi2False, 0.0) > fmi2Warning)
    quit("could not initialize model; failed FMI setup experiment");
  // The unit starts from its own start values: nothing is set in between.
  if (fmu->enterInitializationMode(s->c) > fmi2Warning)
    quit("could not initialize model; failed FMI enter initialization mode");
  if (fmu->exitInitializationMode(s->c) > fmi2Warning)
    quit("could not initialize model; failed FMI exit initialization mode");

  // One element more than needed, so that no call is handed a null array.
  const auto nin = static_cast<std::size_t>(b->nin), nout = static_cast<std::size_t>(b->nout);
  s->inputRefs.assign(nin + 1, 0);
  s->outputRefs.assign(nout + 1, 0);
  s->inputValues.assign(nin + 1, 0.0);
  s->outputValues.assign(nout + 1, 0.0);
  for (std::size_t i = 0; i < nin; ++i)
    s->inputRefs[i] = static_cast<fmi2ValueReference>(b->intPar[2 + i]);
  for (std::size_t j = 0; j < nout; ++j)
    s->outputRefs[j] = static_cast<fmi2ValueReference>(b->intPar[nin + 2 + j]);
}

void inout(python_block* b) {
  auto* s = static_cast<fmustruct*>(b->ptrPar);
  if (s == nullptr) return;
  FMU* fmu = s->fmu;
  const double ts = b->realPar[0], dt = b->realPar[1];
  double t = get_run_time();
  const double tend = t + ts;

  const auto nout = static_cast<std::size_t>(b->nout), nin = static_cast<std::size_t>(b->nin);
  if (fmu->getReal(s->c, s->outputRefs.data(), nout, s->outputValues.data()) != fmi2OK)
    std::exit(1);
  for (int j = 0; j < b->nout; ++j) out(b, j) = s->outputValues[static_cast<std::size_t>(j)];

  if (b->nin > 0) {
    for (int i = 0; i < b->nin; ++i) s->inputValues[static_cast<std::size_t>(i)] = in(b, i);
    if (fmu->setReal(s->c, s->inputRefs.data(), nin, s->inputValues.data()) != fmi2OK)
      std::exit(1);
  }

  // Communication points are accumulated; a remainder of mere rounding
  // (ts = 0.5, dt = 0.1) must not add a step beyond the block period.
  do {
    int attempts = 0;
    while (fmu->doStep(s->c, t, dt, fmi2True) != fmi2OK) {
      if (++attempts == kDoStepAttempts) {
        std::printf("could not advance model; FMI do step refused %d times at time %g\n",
                    kDoStepAttempts, t);
        std::exit(1);
      }
    }
    t = t + dt;
  } while (tend - t >= kStepRemainder * dt);
}

void end(python_block* b) {
  auto* s = static_cast<fmustruct*>(b->ptrPar);
  if (s == nullptr) return;
  FMU* fmu = s->fmu;
  fmu->terminate(s->c);
  fmu->freeInstance(s->c);
  dlclose(fmu->dllHandle);
  freeModelDescription(fmu->modelDescription);
  deleteUnzippedFiles(b->str);
  std::free(fmu);
  delete s;
  b->ptrPar = nullptr;
}

}  // namespace

extern "C" void FMUinterface(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) {
    try {
      init(block);
    } catch (const std::bad_alloc&) {  // nothing may be thrown to the model
      quit("could not instantiate model; out of memory\n");
    }
  }
}
