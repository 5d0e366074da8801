// One period of the exported PI controller: fmi2DoStep on the unit (inputs
// set, one step, the output read, as an importer does) beside the same work
// on the module linked directly (the constants' values set, MODEL_isr, the
// signal read).
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <string>

#include "XmlParserCApi.h"
#include "fmi2Functions.h"
#include "model_table.h"

extern "C" {
void pi_controller_init(void);
void pi_controller_isr(double t);
extern const orvel_model_table pi_controller_table;
}

namespace {

void BM_DirectIsr(benchmark::State& state) {
  pi_controller_init();
  double t = 0, ref = 1;
  for (auto _ : state) {
    pi_controller_table.blocks[0].real_values[0] = ref;
    pi_controller_table.blocks[1].real_values[0] = 0.5;
    pi_controller_isr(t);
    benchmark::DoNotOptimize(*pi_controller_table.signals[3].address);
    t += 0.001;
    ref = -ref;
  }
}
BENCHMARK(BM_DirectIsr);

void BM_FmuDoStepOnePeriod(benchmark::State& state) {
  void* lib = dlopen(FMU_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  std::string path = FMU_DESCRIPTION;
  ModelDescription* md = parse(path.data());
  if (lib == nullptr || md == nullptr) {
    state.SkipWithError("the unit cannot be loaded");
    return;
  }
  const std::string guid = getAttributeValue(reinterpret_cast<Element*>(md), att_guid);
  freeModelDescription(md);
  auto instantiate = reinterpret_cast<fmi2InstantiateTYPE*>(dlsym(lib, "fmi2Instantiate"));
  auto enter = reinterpret_cast<fmi2EnterInitializationModeTYPE*>(dlsym(lib, "fmi2EnterInitializationMode"));
  auto exit = reinterpret_cast<fmi2ExitInitializationModeTYPE*>(dlsym(lib, "fmi2ExitInitializationMode"));
  auto step = reinterpret_cast<fmi2DoStepTYPE*>(dlsym(lib, "fmi2DoStep"));
  auto set = reinterpret_cast<fmi2SetRealTYPE*>(dlsym(lib, "fmi2SetReal"));
  auto get = reinterpret_cast<fmi2GetRealTYPE*>(dlsym(lib, "fmi2GetReal"));
  auto release = reinterpret_cast<fmi2FreeInstanceTYPE*>(dlsym(lib, "fmi2FreeInstance"));
  fmi2CallbackFunctions callbacks{nullptr, nullptr, nullptr, nullptr, nullptr};
  fmi2Component c = instantiate("bench", fmi2CoSimulation, guid.c_str(), "", &callbacks, 0, 0);
  enter(c);
  exit(c);
  const fmi2ValueReference in[] = {1, 2}, out[] = {3};
  double t = 0, values[2] = {1, 0.5}, u = 0;
  const bool exchange = state.range(0) != 0;
  for (auto _ : state) {
    if (exchange) set(c, in, 2, values);
    step(c, t, 0.001, fmi2True);
    if (exchange) get(c, out, 1, &u);
    benchmark::DoNotOptimize(u);
    t += 0.001;
    values[0] = -values[0];
  }
  release(c);
  dlclose(lib);
}
// Argument 1: inputs set and the output read around the step, as an importer
// does each period; 0: the step alone.
BENCHMARK(BM_FmuDoStepOnePeriod)->Arg(1)->Arg(0);

}  // namespace
