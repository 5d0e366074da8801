// One output step of the FMU block on the feed-through unit (read one output,
// write one input, one communication step), next to the same three calls
// made directly on the unit.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "blocks.h"
#include "block_under_test.hpp"
#include "fake_services.hpp"
#include "fmu_fun.h"
#include "fmu_test_support.hpp"

namespace {

// BM_BlockOutputStep reads the block's ptrPar through this layout, so member order and types must
// match what the block stores there. Only fmu is used here.
struct FmuStruct {
  FMU* fmu;
  fmi2Component c;
};

// Calls the unit's switch with 0 if the library exports it; a unit without that symbol gives a
// null pointer and is left as it is. Both benchmarks do this before their timed loop, so they
// measure the unit in the same state.
void quiet(void* dllHandle) {
  if (auto* off = reinterpret_cast<void (*)(int)>(dlsym(dllHandle, "unit_enable_call_log"))) off(0);
}

void BM_BlockOutputStep(benchmark::State& state) {
  orvel_fmu_test::Scratch s;
  const std::string path = s.stage("feedthrough", "block.fmu");
  const double ts = 0.001;
  orvel_test::BlockUnderTest b({1.5}, {0.0}, {ts, ts}, {0, 0, 0, 2}, path);
  orvel_test::set_run_time(0.0);
  FMUinterface(FLAG_INIT, b.record());
  quiet(static_cast<FmuStruct*>(b.record()->ptrPar)->fmu->dllHandle);
  double t = 0.0;
  for (auto _ : state) {
    // Moves the time on before the block runs, as t does for doStep in BM_DirectCalls: 0, 0.001,
    // 0.002 and so on. The call lies inside the loop, so its small cost counts towards the block's
    // figure.
    orvel_test::set_run_time(t);
    FMUinterface(FLAG_OUTPUT, b.record());
    benchmark::DoNotOptimize(b.output(0));
    t = t + ts;
  }
  FMUinterface(FLAG_END, b.record());
}
BENCHMARK(BM_BlockOutputStep);

void BM_DirectCalls(benchmark::State& state) {
  orvel_fmu_test::Scratch s;
  const std::string path = s.stage("feedthrough", "direct.fmu");
  FMU fmu{};
  loadFMU(&fmu, path.c_str());
  char* resources = getTempResourcesLocation(path.c_str());
  const fmi2CallbackFunctions callbacks{fmuLogger, calloc, free, nullptr, nullptr};
  fmi2Component c = fmu.instantiate("feedthrough", fmi2CoSimulation,
                                    "{6f1c2f43-0000-4000-8000-feedf00d0001}", resources,
                                    &callbacks, fmi2False, fmi2False);
  // The location string is heap memory owned by the caller and is needed no longer than
  // instantiate.
  std::free(resources);
  fmu.setupExperiment(c, fmi2False, 0.0, 0.0, fmi2False, 0.0);
  fmu.enterInitializationMode(c);
  fmu.exitInitializationMode(c);
  quiet(fmu.dllHandle);
  const fmi2ValueReference in_ref[1] = {0}, out_ref[1] = {2};
  fmi2Real u[1] = {1.5}, y[1] = {0.0};
  const double ts = 0.001;
  double t = 0.0;
  for (auto _ : state) {
    // The output is read before the step, so y holds the result of the previous communication
    // point, in the order the block works.
    fmu.getReal(c, out_ref, 1, y);
    fmu.setReal(c, in_ref, 1, u);
    fmu.doStep(c, t, ts, fmi2True);
    benchmark::DoNotOptimize(y[0]);
    t = t + ts;
  }
  fmu.terminate(c);
  fmu.freeInstance(c);
  // Terminate and freeInstance run code inside the library, so it may be unloaded only after them.
  dlclose(fmu.dllHandle);
  freeModelDescription(fmu.modelDescription);
  deleteUnzippedFiles(path.c_str());
}
BENCHMARK(BM_DirectCalls);

}  // namespace
