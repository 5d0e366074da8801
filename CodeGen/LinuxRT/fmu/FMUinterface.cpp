// One FMI 2.0 co-simulation unit embedded as a block: the unit's outputs are
// read at the start of each output step, the block's inputs written, and the
// unit advanced by the block's period in steps of its communication size.
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "block_params.hpp"
#include "blocks.h"
#include "block_io.hpp"
#include "env_text.hpp"
#include "open_failure.hpp"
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
// While the unit instantiates on its helper thread, the block looks every
// this often whether the run was stopped (Ctrl-C) ...
constexpr long kInstantiatePollNs = 10 * 1000 * 1000;  // 10 ms
// ... and gives up after this long, unless the environment says otherwise.
constexpr double kDefaultInstantiateSeconds = 30.0;
const char kInstantiateVariable[] = "ORVEL_FMU_INSTANTIATE_TIMEOUT";

// The calls a unit still accepts, given the worst status it has returned:
// after fmi2Error only fmi2FreeInstance, after fmi2Fatal nothing at all.
enum class Health { kFine, kError, kFatal, kNoInstance };

// What the instantiating thread needs, owned jointly with it: a unit whose
// instantiate never returns keeps its share for ever, and the callbacks it
// was given stay valid as long as it might use them.
struct Instantiation {
  fmi2InstantiateTYPE* instantiate = nullptr;
  std::string name, guid, location;
  fmi2CallbackFunctions callbacks{fmuLogger, std::calloc, std::free, nullptr, nullptr};
  fmi2Component c = nullptr;
  std::atomic<bool> done{false};
};

struct fmustruct {
  FMU* fmu;
  fmi2Component c;
  // The unit may keep the callbacks it was given until freeInstance.
  std::shared_ptr<Instantiation> inst;
  std::string path;  // the archive, after the "$NAME" rule
  Health health = Health::kFine;
  bool stopped = false;  // the run was asked to end: no further call
  std::vector<fmi2ValueReference> inputRefs, outputRefs;
  std::vector<fmi2Real> inputValues, outputValues;  // sized once, at init
  char message[256] = {};  // of the stop request, read after the period
};

// A start-up that cannot go on: the block's message is out, the dispatcher
// releases what init made and fails the block's start with status 1.
struct StartFailure {};

[[noreturn]] void quit(const char* message) {
  std::printf("%s", message);
  throw StartFailure{};
}

const char* status_name(fmi2Status st) {
  switch (st) {
    case fmi2OK: return "fmi2OK";
    case fmi2Warning: return "fmi2Warning";
    case fmi2Discard: return "fmi2Discard";
    case fmi2Error: return "fmi2Error";
    case fmi2Fatal: return "fmi2Fatal";
    case fmi2Pending: return "fmi2Pending";
  }
  return "an unknown status";
}

double instantiate_bound() {
  const char* text = std::getenv(kInstantiateVariable);
  if (text == nullptr || text[0] == '\0') return kDefaultInstantiateSeconds;
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (*end != '\0' || !(v > 0.0)) {
    std::printf("error: %s must be a positive number of seconds, not \"%s\"\n", kInstantiateVariable,
                text);
    throw StartFailure{};
  }
  return v;
}

double seconds_now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// Blocks the stop signals in this thread while it lives, so that a thread
// started meanwhile inherits the mask: the stop signals stay with the model
// thread, which watches for them, and never land on a unit that spins in its
// instantiate (a thread making no system call may never run its handler).
struct StopSignalsBlocked {
  sigset_t before;
  StopSignalsBlocked() {
    sigset_t stops;
    sigemptyset(&stops);
    for (const int signo : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, signo);
    pthread_sigmask(SIG_BLOCK, &stops, &before);
  }
  ~StopSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &before, nullptr); }
  StopSignalsBlocked(const StopSignalsBlocked&) = delete;
  StopSignalsBlocked& operator=(const StopSignalsBlocked&) = delete;
};

// Instantiates on a helper thread, so that a unit which never returns can
// neither hold a stop request nor the start-up for ever. True with s->c set
// when the unit answered (null or not); false when the block gave up, the
// unit then being abandoned to its thread.
bool instantiate(fmustruct* s, double bound) {
  auto inst = s->inst;
  {
    const StopSignalsBlocked for_the_new_thread;
    std::thread([inst] {
      inst->c = inst->instantiate(inst->name.c_str(), fmi2CoSimulation, inst->guid.c_str(),
                                  inst->location.c_str(), &inst->callbacks, fmi2False, fmi2False);
      inst->done.store(true, std::memory_order_release);
    }).detach();
  }
  const double start = seconds_now();
  for (;;) {
    if (inst->done.load(std::memory_order_acquire)) {
      s->c = inst->c;
      return true;
    }
    if (orvel_stop_requested()) {
      std::fprintf(stderr,
                   "FMUinterface %s: fmi2Instantiate had not returned when the run was stopped "
                   "(checked every 10 ms); the unit is abandoned\n",
                   s->path.c_str());
      return false;
    }
    if (seconds_now() - start >= bound) {
      std::printf("could not instantiate model; FMUinterface %s: fmi2Instantiate did not return "
                  "within %g s (%s)\n",
                  s->path.c_str(), bound, kInstantiateVariable);
      s->health = Health::kNoInstance;  // its thread may still run in the library
      throw StartFailure{};
    }
    const timespec pause{0, kInstantiatePollNs};
    nanosleep(&pause, nullptr);
  }
}

// A start-up call the unit refused: the instance is freed before the run ends.
void refused(fmustruct* s, fmi2Status st, const char* message) {
  if (st == fmi2Fatal) s->health = Health::kFatal;
  else s->fmu->freeInstance(s->c);
  s->c = nullptr;
  quit(message);
}

constexpr const char* kType = "FMUinterface";

// The block and communication periods realPar[0], realPar[1], and the two
// slots before the value references of the inputs and outputs; also answers
// FLAG_CHECK.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  const orvel::params::Checks check{b, kType, orvel::params::Wording::kSentence};
  return check.real_count_at_least(2) && check.int_count_at_least(2 + b->nin + b->nout);
}

void init(python_block* b) {
  // A communication step that is not positive would never reach the end of
  // the block period.
  if (!(b->realPar[1] > 0.0))
    quit("could not initialize model; the communication step size must be positive\n");
  const double bound = instantiate_bound();
  auto* s = new fmustruct;
  s->fmu = static_cast<FMU*>(std::calloc(1, sizeof(FMU)));
  s->c = nullptr;
  s->inst = std::make_shared<Instantiation>();
  // Held by the record from the start, so that a start-up that fails
  // releases everything it made (discard).
  b->ptrPar = s;
  if (s->fmu == nullptr) quit("could not instantiate model; out of memory\n");
  if (!orvel::env_text(b->str, s->path)) throw StartFailure{};
  FMU* fmu = s->fmu;
  if (loadFMU(fmu, s->path.c_str()) != 0) throw StartFailure{};
  char* resourceLocation = getResourcesLocation(fmu);
  if (resourceLocation == nullptr) quit("could not instantiate model; out of memory\n");

  ModelDescription* md = fmu->modelDescription;
  const char* guid = getAttributeValue(reinterpret_cast<Element*>(md), att_guid);
  const char* instanceName =
      getAttributeValue(reinterpret_cast<Element*>(getCoSimulation(md)), att_modelIdentifier);
  s->inst->instantiate = fmu->instantiate;
  s->inst->name = instanceName;
  s->inst->guid = guid;
  s->inst->location = resourceLocation;
  std::free(resourceLocation);
  if (!instantiate(s, bound)) {
    // Its thread may still run in the library: it stays mapped.
    s->health = Health::kNoInstance;
    s->stopped = true;
    return;
  }
  if (s->c == nullptr) quit("could not instantiate model\n");

  fmi2Real tolerance = 0.0;
  fmi2Boolean toleranceDefined = fmi2False;
  if (Element* experiment = getDefaultExperiment(md)) {
    ValueStatus vs = valueMissing;
    tolerance = getAttributeDouble(experiment, att_tolerance, &vs);
    if (vs == valueDefined) toleranceDefined = fmi2True;
  }
  fmi2Status st = fmu->setupExperiment(s->c, toleranceDefined, tolerance, 0.0, fmi2False, 0.0);
  if (st > fmi2Warning) refused(s, st, "could not initialize model; failed FMI setup experiment\n");
  // The unit starts from its own start values: nothing is set in between.
  st = fmu->enterInitializationMode(s->c);
  if (st > fmi2Warning)
    refused(s, st, "could not initialize model; failed FMI enter initialization mode\n");
  st = fmu->exitInitializationMode(s->c);
  if (st > fmi2Warning)
    refused(s, st, "could not initialize model; failed FMI exit initialization mode\n");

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

// Ends the run through the stop path (the end pass still runs) and makes no
// further call on the unit than its last status allows.
void stop(fmustruct* s, fmi2Status st, const char* what, double t) {
  if (st == fmi2Fatal) s->health = Health::kFatal;
  else if (st > fmi2Discard) s->health = Health::kError;
  s->stopped = true;
  std::snprintf(s->message, sizeof s->message,
                "could not advance model; FMI %s returned %s at time %g", what, status_name(st), t);
  orvel_stop_run(1, s->message);
}

void inout(python_block* b) {
  auto* s = static_cast<fmustruct*>(b->ptrPar);
  if (s == nullptr || s->stopped) return;
  FMU* fmu = s->fmu;
  const double ts = b->realPar[0], dt = b->realPar[1];
  double t = get_run_time();
  const double tend = t + ts;

  const auto nout = static_cast<std::size_t>(b->nout), nin = static_cast<std::size_t>(b->nin);
  fmi2Status st = fmu->getReal(s->c, s->outputRefs.data(), nout, s->outputValues.data());
  if (st != fmi2OK) return stop(s, st, "get real", t);
  for (int j = 0; j < b->nout; ++j) out(b, j) = s->outputValues[static_cast<std::size_t>(j)];

  if (b->nin > 0) {
    for (int i = 0; i < b->nin; ++i) s->inputValues[static_cast<std::size_t>(i)] = in(b, i);
    st = fmu->setReal(s->c, s->inputRefs.data(), nin, s->inputValues.data());
    if (st != fmi2OK) return stop(s, st, "set real", t);
  }

  // Communication points are accumulated; a remainder of mere rounding
  // (ts = 0.5, dt = 0.1) must not add a step beyond the block period.
  do {
    int attempts = 0;
    // A warning reports a step that was made; only fmi2Discard asks for the
    // same step again.
    while ((st = fmu->doStep(s->c, t, dt, fmi2True)) > fmi2Warning) {
      if (st != fmi2Discard) return stop(s, st, "do step", t);
      if (++attempts == kDoStepAttempts) {
        s->stopped = true;
        std::snprintf(s->message, sizeof s->message,
                      "could not advance model; FMI do step refused %d times at time %g",
                      kDoStepAttempts, t);
        orvel_stop_run(1, s->message);
        return;
      }
    }
    t = t + dt;
  } while (tend - t >= kStepRemainder * dt);
}

void end(python_block* b) {
  auto* s = static_cast<fmustruct*>(b->ptrPar);
  if (s == nullptr) return;
  FMU* fmu = s->fmu;
  if (s->health == Health::kFine) fmu->terminate(s->c);
  if (s->health == Health::kFine || s->health == Health::kError) fmu->freeInstance(s->c);
  // A unit abandoned while instantiating may still run in its library, and
  // one that answered fmi2Fatal may not be freed: both stay loaded.
  if (s->health != Health::kNoInstance && s->health != Health::kFatal) dlclose(fmu->dllHandle);
  freeModelDescription(fmu->modelDescription);
  deleteUnpackedFiles(fmu);
  std::free(fmu);
  delete s;
  b->ptrPar = nullptr;
}


// Releases what a failed start-up made: the block is not ended, since its
// init did not complete.
void discard(python_block* b) {
  auto* s = static_cast<fmustruct*>(b->ptrPar);
  if (s == nullptr) return;
  if (FMU* fmu = s->fmu) {
    if (s->health != Health::kNoInstance && s->health != Health::kFatal && fmu->dllHandle != nullptr)
      dlclose(fmu->dllHandle);
    freeModelDescription(fmu->modelDescription);
    deleteUnpackedFiles(fmu);
    std::free(fmu);
  }
  delete s;
  b->ptrPar = nullptr;
}

ORVEL_INIT_ROUTINE void start(python_block* b) {
  if (!check(b)) return;
  try {
    init(b);
    return;
  } catch (const StartFailure&) {
  } catch (const std::bad_alloc&) {  // nothing may be thrown to the model
    std::printf("could not instantiate model; out of memory\n");
  } catch (const std::exception& e) {  // no thread to instantiate on
    std::printf("could not instantiate model; %s\n", e.what());
  }
  discard(b);
  orvel::fail_start(1);
}

}  // namespace

extern "C" void FMUinterface(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) start(block);
  else if (flag == FLAG_CHECK) check(block);
}
