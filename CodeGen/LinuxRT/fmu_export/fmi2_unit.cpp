// FMI 2.0 co-simulation entry points of a model exported as a unit. Compiled
// with the model module into the unit's library, in place of the main
// program: ORVEL_MODEL names the module, whose entry points, model table
// (MODEL_table) and unit description (MODEL_fmu, written by orvel-gen --fmu)
// this file drives. It configures the library's services for the blocks
// (orvel_host.h) as a unit's host.
//
// The module's signals and parameters are process-wide variables, so the
// unit can be instantiated once per process; a second instance is refused.
// Whatever goes wrong becomes an error status of the call that met it and a
// line in the importer's log: the importer's process is never ended here.
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "fmi2Functions.h"
#include "model_table.h"
#include "orvel_fmu_export.h"
#include "orvel_host.h"
#include "pyblock.h"

#ifndef ORVEL_MODEL
#error "ORVEL_MODEL must name the model module (for example -DORVEL_MODEL=pi_controller)"
#endif

#define ORVEL_CONCAT2(a, b) a##b
#define ORVEL_CONCAT(a, b) ORVEL_CONCAT2(a, b)
#define MODEL_FN(suffix) ORVEL_CONCAT(ORVEL_MODEL, suffix)
#define ORVEL_STRING2(a) #a
#define ORVEL_STRING(a) ORVEL_STRING2(a)

extern "C" {
double MODEL_FN(_get_tsamp)(void);
void MODEL_FN(_init)(void);
void MODEL_FN(_isr)(double t);
void MODEL_FN(_end)(void);
extern const orvel_model_table MODEL_FN(_table);
extern const orvel_fmu_description MODEL_FN(_fmu);
}

namespace {

enum class State { instantiated, initializing, stepping, failed, terminated };

const char* state_name(State s) {
  switch (s) {
    case State::instantiated: return "instantiated";
    case State::initializing: return "initialization mode";
    case State::stepping: return "stepping";
    case State::failed: return "error";
    case State::terminated: return "terminated";
  }
  return "?";
}

// The module's parameters and signals as the library was loaded, that is the
// description's start values: every instance starts from them, also when an
// importer frees an instance and makes a new one with the library still
// loaded.
struct ModuleValues {
  std::vector<double> real_values, signals;
  std::vector<int> int_values;
};

// The most periods one step may hold. A step counts its periods in an
// integer; a bound keeps every step short enough to return, and it is the
// largest fmi2Integer, which any importer can count to.
constexpr std::uint64_t kMaxPeriodsPerStep = 2147483647;

struct Unit {
  fmi2CallbackLogger logger = nullptr;
  fmi2ComponentEnvironment environment = nullptr;
  std::string name;
  State state = State::instantiated;
  bool blocks_initialised = false;  // the init pass ran, the end pass not yet
  double time = 0;                  // model time of the next period
  // Variables by value reference (null where a reference is not used).
  std::vector<const orvel_fmu_variable*> by_reference;
  // The last step size accepted and its number of periods: an importer steps
  // with one size, so it is checked once. Equal to no step at first.
  double accepted_step = std::numeric_limits<double>::quiet_NaN();
  std::uint64_t accepted_periods = 0;
};

// One per process: the module's variables are global. Claimed by a single
// compare-and-swap, so that of two threads instantiating at once exactly
// one succeeds.
std::atomic<Unit*> the_unit{nullptr};

const orvel_model_table& table() { return MODEL_FN(_table); }
const orvel_fmu_description& description() { return MODEL_FN(_fmu); }

ModuleValues module_values() {
  ModuleValues v;
  const orvel_model_table& t = table();
  for (int b = 0; b < t.nblocks; ++b) {
    v.real_values.insert(v.real_values.end(), t.blocks[b].real_values,
                         t.blocks[b].real_values + t.blocks[b].real_count);
    v.int_values.insert(v.int_values.end(), t.blocks[b].int_values,
                        t.blocks[b].int_values + t.blocks[b].int_count);
  }
  for (int s = 0; s < t.nsignals; ++s) v.signals.push_back(*t.signals[s].address);
  return v;
}

// Taken when the library is loaded, before any call can change the module.
const ModuleValues start_values = module_values();

void restore_start_values() {
  const orvel_model_table& t = table();
  std::size_t r = 0, i = 0;
  for (int b = 0; b < t.nblocks; ++b) {
    for (int k = 0; k < t.blocks[b].real_count; ++k)
      t.blocks[b].real_values[k] = start_values.real_values[r++];
    for (int k = 0; k < t.blocks[b].int_count; ++k)
      t.blocks[b].int_values[k] = start_values.int_values[i++];
  }
  for (int s = 0; s < t.nsignals; ++s) *t.signals[s].address = start_values.signals[s];
}

void log(const Unit* u, fmi2Status status, const char* category, const char* format, ...) {
  if (u == nullptr || u->logger == nullptr) return;
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // The logger formats its message like printf: pass the text as an argument.
  u->logger(u->environment, u->name.c_str(), status, category, "%s", text);
}

// The instance, or null (and a log line where possible) when c is not it or
// the call is not allowed in its state.
Unit* checked(fmi2Component c, const char* call, std::initializer_list<State> allowed) {
  if (c == nullptr || c != the_unit.load(std::memory_order_acquire)) return nullptr;
  Unit* u = static_cast<Unit*>(c);
  for (const State s : allowed)
    if (u->state == s) return u;
  log(u, fmi2Error, "logStatusError", "%s is not allowed in state %s", call, state_name(u->state));
  return nullptr;
}

const orvel_fmu_variable* variable(const Unit* u, fmi2ValueReference vr, bool integer,
                                   const char* call) {
  const orvel_fmu_variable* v = vr < u->by_reference.size() ? u->by_reference[vr] : nullptr;
  if (v == nullptr) {
    log(u, fmi2Error, "logStatusError", "%s: unknown value reference %u", call, vr);
    return nullptr;
  }
  if (v->integer != (integer ? 1 : 0)) {
    log(u, fmi2Error, "logStatusError", "%s: value reference %u is not %s variable", call, vr,
        integer ? "an Integer" : "a Real");
    return nullptr;
  }
  return v;
}

double* real_slot(const orvel_fmu_variable& v) {
  if (v.causality == ORVEL_FMU_PARAMETER) return &table().blocks[v.block].real_values[v.slot];
  return table().signals[v.signal].address;
}

// With `outputs_at: step_end`, the outputs at the model time reached; by
// default they stay those of the last period.
void outputs_at_step_end() {
  if (description().outputs_at_step_end != nullptr) description().outputs_at_step_end();
}

// Runs the end pass once after the init pass: recordings completed, drives
// zeroed, devices released.
void end_blocks(Unit& u) {
  if (!u.blocks_initialised) return;
  u.blocks_initialised = false;
  MODEL_FN(_end)();
}

// A block asked to end the run: the end pass runs at once, as in a model
// program, and the call that met the request fails. The message is logged
// first: it may live in the state of the block that the end pass frees.
fmi2Status stopped_by_block(Unit& u, const char* where) {
  const char* stop_message = orvel_host_stop_message();
  log(&u, fmi2Error, "logStatusError", "%s: a block ended the run (status %d)%s%s", where,
      orvel_host_stop_status(), stop_message != nullptr ? ": " : "",
      stop_message != nullptr ? stop_message : "");
  end_blocks(u);
  u.state = State::failed;
  return fmi2Error;
}

}  // namespace

// ---- FMI 2.0 ---------------------------------------------------------------

extern "C" {

const char* fmi2GetTypesPlatform(void) { return fmi2TypesPlatform; }
const char* fmi2GetVersion(void) { return fmi2Version; }

fmi2Status fmi2SetDebugLogging(fmi2Component c, fmi2Boolean, size_t, const fmi2String[]) {
  return c != nullptr && c == the_unit.load(std::memory_order_acquire) ? fmi2OK : fmi2Error;
}

fmi2Component fmi2Instantiate(fmi2String instanceName, fmi2Type fmuType, fmi2String fmuGUID,
                              fmi2String, const fmi2CallbackFunctions* functions, fmi2Boolean,
                              fmi2Boolean) {
  Unit probe;  // for messages before there is an instance
  if (functions != nullptr) {
    probe.logger = functions->logger;
    probe.environment = functions->componentEnvironment;
  }
  if (instanceName == nullptr || instanceName[0] == '\0') {
    log(&probe, fmi2Error, "logStatusError", "fmi2Instantiate: an instance name is required");
    return nullptr;
  }
  if (fmuType != fmi2CoSimulation) {
    log(&probe, fmi2Error, "logStatusError",
        "fmi2Instantiate: " ORVEL_STRING(ORVEL_MODEL) " is a co-simulation unit only");
    return nullptr;
  }
  if (fmuGUID == nullptr || std::strcmp(fmuGUID, description().guid) != 0) {
    log(&probe, fmi2Error, "logStatusError",
        "fmi2Instantiate: GUID %s does not match this unit's %s", fmuGUID ? fmuGUID : "(none)",
        description().guid);
    return nullptr;
  }
  Unit* u = nullptr;
  try {
    probe.name = instanceName;
    u = new Unit(probe);
    const orvel_fmu_description& d = description();
    for (int i = 0; i < d.nvariables; ++i) {
      const unsigned vr = d.variables[i].value_reference;
      if (vr >= u->by_reference.size()) u->by_reference.resize(vr + 1, nullptr);
      u->by_reference[vr] = &d.variables[i];
    }
  } catch (const std::bad_alloc&) {
    delete u;
    log(&probe, fmi2Error, "logStatusError", "fmi2Instantiate: out of memory");
    return nullptr;
  }
  Unit* none = nullptr;
  if (!the_unit.compare_exchange_strong(none, u, std::memory_order_acq_rel)) {
    delete u;
    log(&probe, fmi2Error, "logStatusError",
        "fmi2Instantiate: " ORVEL_STRING(ORVEL_MODEL)
        " can be instantiated only once per process: its signals are process-wide, and "
        "another instance holds them");
    return nullptr;
  }
  // The unit is this instance's alone from here on.
  restore_start_values();
  orvel_host_set_sampling_period(MODEL_FN(_get_tsamp)());
  orvel_host_set_model_table(&table());
  orvel_host_set_run_time(u->time);
  orvel_host_clear_stop();
  return u;
}

void fmi2FreeInstance(fmi2Component c) {
  if (c == nullptr || c != the_unit.load(std::memory_order_acquire)) return;
  Unit* u = static_cast<Unit*>(c);
  end_blocks(*u);  // a unit freed without fmi2Terminate still releases its devices
  delete u;
  the_unit.store(nullptr, std::memory_order_release);
}

fmi2Status fmi2SetupExperiment(fmi2Component c, fmi2Boolean, fmi2Real, fmi2Real startTime,
                               fmi2Boolean, fmi2Real) {
  Unit* u = checked(c, "fmi2SetupExperiment", {State::instantiated});
  if (u == nullptr) return fmi2Error;
  if (!std::isfinite(startTime)) {  // model time would never advance from there
    log(u, fmi2Error, "logStatusError", "fmi2SetupExperiment: the start time %g s is not finite",
        startTime);
    return fmi2Error;
  }
  u->time = startTime;
  orvel_host_set_run_time(u->time);
  return fmi2OK;
}

fmi2Status fmi2EnterInitializationMode(fmi2Component c) {
  Unit* u = checked(c, "fmi2EnterInitializationMode", {State::instantiated});
  if (u == nullptr) return fmi2Error;
  u->state = State::initializing;
  return fmi2OK;
}

fmi2Status fmi2ExitInitializationMode(fmi2Component c) {
  Unit* u = checked(c, "fmi2ExitInitializationMode", {State::initializing});
  if (u == nullptr) return fmi2Error;
  MODEL_FN(_init)();  // the blocks' init pass: devices open here
  u->blocks_initialised = true;
  if (orvel_stop_requested()) return stopped_by_block(*u, "fmi2ExitInitializationMode");
  outputs_at_step_end();  // the outputs at the start time
  u->state = State::stepping;
  return fmi2OK;
}

fmi2Status fmi2Terminate(fmi2Component c) {
  Unit* u = checked(c, "fmi2Terminate", {State::stepping});
  if (u == nullptr) return fmi2Error;
  end_blocks(*u);
  u->state = State::terminated;
  return fmi2OK;
}

fmi2Status fmi2Reset(fmi2Component c) {
  Unit* u = checked(c, "fmi2Reset", {State::instantiated, State::initializing, State::stepping,
                                     State::failed, State::terminated});
  if (u == nullptr) return fmi2Error;
  end_blocks(*u);
  restore_start_values();
  orvel_host_clear_stop();
  u->time = 0;
  orvel_host_set_run_time(u->time);
  u->state = State::instantiated;
  return fmi2OK;
}

fmi2Status fmi2DoStep(fmi2Component c, fmi2Real currentCommunicationPoint,
                      fmi2Real communicationStepSize, fmi2Boolean) {
  Unit* u = checked(c, "fmi2DoStep", {State::stepping});
  if (u == nullptr) return fmi2Error;
  // A request a block's thread made since the last call ends the run before
  // another period.
  if (orvel_stop_requested()) return stopped_by_block(*u, "fmi2DoStep");
  if (communicationStepSize != u->accepted_step) {
    const double tsamp = MODEL_FN(_get_tsamp)();
    const double h = communicationStepSize;
    // A step that is not a positive number of seconds, or one of more periods
    // than a step may hold, would never end or end in nonsense.
    if (!std::isfinite(h) || !(h > 0)) {
      log(u, fmi2Error, "logStatusError",
          "fmi2DoStep: the step %.17g s is not a positive finite number of seconds", h);
      return fmi2Error;
    }
    const double periods = std::round(h / tsamp);
    if (!(periods <= static_cast<double>(kMaxPeriodsPerStep))) {
      log(u, fmi2Error, "logStatusError",
          "fmi2DoStep: the step %.17g s holds %.17g sampling periods of %.17g s, more than the "
          "%llu one step may hold",
          h, periods, tsamp, static_cast<unsigned long long>(kMaxPeriodsPerStep));
      return fmi2Error;
    }
    // A step is a whole number of sampling periods, within 1e-9 relative;
    // anything else is refused, never rounded silently.
    if (periods < 1 || std::fabs(h - periods * tsamp) > 1e-9 * h) {
      log(u, fmi2Error, "logStatusError",
          "fmi2DoStep: the step %.17g s is not a whole number of sampling periods of %.17g s", h,
          tsamp);
      return fmi2Error;
    }
    u->accepted_step = h;
    u->accepted_periods = static_cast<std::uint64_t>(periods);
  }
  const double tsamp = MODEL_FN(_get_tsamp)();
  (void)currentCommunicationPoint;  // the model keeps its own time, as a model program does
  for (std::uint64_t k = 0; k < u->accepted_periods; ++k) {
    MODEL_FN(_isr)(u->time);
    u->time = u->time + tsamp;  // accumulated, as the main program does
    orvel_host_set_run_time(u->time);
    if (orvel_stop_requested()) return stopped_by_block(*u, "fmi2DoStep");
  }
  outputs_at_step_end();
  return fmi2OK;
}

fmi2Status fmi2CancelStep(fmi2Component c) {
  if (Unit* u = checked(c, "fmi2CancelStep", {State::stepping}))
    log(u, fmi2Error, "logStatusError", "fmi2CancelStep: steps are never left pending");
  return fmi2Error;
}

fmi2Status fmi2GetReal(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                       fmi2Real value[]) {
  Unit* u = checked(c, "fmi2GetReal", {State::instantiated, State::initializing, State::stepping,
                                       State::failed, State::terminated});
  if (u == nullptr) return fmi2Error;
  if (nvr > 0 && (vr == nullptr || value == nullptr)) {
    log(u, fmi2Error, "logStatusError", "fmi2GetReal: null array for %zu values", nvr);
    return fmi2Error;
  }
  for (size_t i = 0; i < nvr; ++i) {
    const orvel_fmu_variable* v = variable(u, vr[i], false, "fmi2GetReal");
    if (v == nullptr) return fmi2Error;
    value[i] = *real_slot(*v);
  }
  return fmi2OK;
}

fmi2Status fmi2SetReal(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                       const fmi2Real value[]) {
  Unit* u = checked(c, "fmi2SetReal", {State::instantiated, State::initializing, State::stepping});
  if (u == nullptr) return fmi2Error;
  if (nvr > 0 && (vr == nullptr || value == nullptr)) {
    log(u, fmi2Error, "logStatusError", "fmi2SetReal: null array for %zu values", nvr);
    return fmi2Error;
  }
  for (size_t i = 0; i < nvr; ++i) {  // checked whole before anything is written
    const orvel_fmu_variable* v = variable(u, vr[i], false, "fmi2SetReal");
    if (v == nullptr) return fmi2Error;
    if (v->causality == ORVEL_FMU_OUTPUT) {
      log(u, fmi2Error, "logStatusError", "fmi2SetReal: value reference %u is an output", vr[i]);
      return fmi2Error;
    }
    if (v->causality == ORVEL_FMU_PARAMETER && u->state == State::stepping) {
      log(u, fmi2Error, "logStatusError",
          "fmi2SetReal: value reference %u is a fixed parameter: set it before initialisation",
          vr[i]);
      return fmi2Error;
    }
  }
  for (size_t i = 0; i < nvr; ++i) {
    const orvel_fmu_variable* v = variable(u, vr[i], false, "fmi2SetReal");
    if (v->causality == ORVEL_FMU_INPUT) {
      // The constant block drives the signal from its value; both change, so
      // the next step reads the input wherever its readers stand.
      table().blocks[v->block].real_values[0] = value[i];
      *table().signals[v->signal].address = value[i];
    } else {
      *real_slot(*v) = value[i];
    }
  }
  return fmi2OK;
}

fmi2Status fmi2GetInteger(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                          fmi2Integer value[]) {
  Unit* u = checked(c, "fmi2GetInteger", {State::instantiated, State::initializing,
                                          State::stepping, State::failed, State::terminated});
  if (u == nullptr) return fmi2Error;
  if (nvr > 0 && (vr == nullptr || value == nullptr)) {
    log(u, fmi2Error, "logStatusError", "fmi2GetInteger: null array for %zu values", nvr);
    return fmi2Error;
  }
  for (size_t i = 0; i < nvr; ++i) {
    const orvel_fmu_variable* v = variable(u, vr[i], true, "fmi2GetInteger");
    if (v == nullptr) return fmi2Error;
    value[i] = table().blocks[v->block].int_values[v->slot];
  }
  return fmi2OK;
}

fmi2Status fmi2SetInteger(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                          const fmi2Integer value[]) {
  Unit* u = checked(c, "fmi2SetInteger", {State::instantiated, State::initializing});
  if (u == nullptr) return fmi2Error;
  if (nvr > 0 && (vr == nullptr || value == nullptr)) {
    log(u, fmi2Error, "logStatusError", "fmi2SetInteger: null array for %zu values", nvr);
    return fmi2Error;
  }
  for (size_t i = 0; i < nvr; ++i)
    if (variable(u, vr[i], true, "fmi2SetInteger") == nullptr) return fmi2Error;
  for (size_t i = 0; i < nvr; ++i) {
    const orvel_fmu_variable* v = variable(u, vr[i], true, "fmi2SetInteger");
    table().blocks[v->block].int_values[v->slot] = value[i];
  }
  return fmi2OK;
}

// The unit has no Boolean or String variables: an empty request succeeds,
// any value reference is unknown.
fmi2Status fmi2GetBoolean(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                          fmi2Boolean[]) {
  Unit* u = checked(c, "fmi2GetBoolean", {State::instantiated, State::initializing,
                                          State::stepping, State::failed, State::terminated});
  if (u == nullptr) return fmi2Error;
  if (nvr == 0) return fmi2OK;
  log(u, fmi2Error, "logStatusError", "fmi2GetBoolean: unknown value reference %u",
      vr != nullptr ? vr[0] : 0u);
  return fmi2Error;
}
fmi2Status fmi2SetBoolean(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                          const fmi2Boolean[]) {
  return fmi2GetBoolean(c, vr, nvr, nullptr);
}
fmi2Status fmi2GetString(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                         fmi2String[]) {
  return fmi2GetBoolean(c, vr, nvr, nullptr);
}
fmi2Status fmi2SetString(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                         const fmi2String[]) {
  return fmi2GetBoolean(c, vr, nvr, nullptr);
}

// Steps never stay pending, so the asynchronous statuses do not apply;
// whether a block ended the run and the time reached do.
fmi2Status fmi2GetStatus(fmi2Component c, const fmi2StatusKind, fmi2Status*) {
  if (Unit* u = checked(c, "fmi2GetStatus", {State::stepping, State::failed}))
    log(u, fmi2Discard, "logStatusDiscard", "fmi2GetStatus: steps never stay pending");
  return fmi2Discard;
}
fmi2Status fmi2GetRealStatus(fmi2Component c, const fmi2StatusKind s, fmi2Real* value) {
  Unit* u = checked(c, "fmi2GetRealStatus", {State::stepping, State::failed});
  if (u == nullptr || value == nullptr) return fmi2Error;
  if (s != fmi2LastSuccessfulTime) return fmi2Discard;
  *value = u->time;
  return fmi2OK;
}
fmi2Status fmi2GetIntegerStatus(fmi2Component c, const fmi2StatusKind, fmi2Integer*) {
  return checked(c, "fmi2GetIntegerStatus", {State::stepping, State::failed}) ? fmi2Discard
                                                                              : fmi2Error;
}
fmi2Status fmi2GetBooleanStatus(fmi2Component c, const fmi2StatusKind s, fmi2Boolean* value) {
  Unit* u = checked(c, "fmi2GetBooleanStatus", {State::stepping, State::failed});
  if (u == nullptr || value == nullptr) return fmi2Error;
  if (s != fmi2Terminated) return fmi2Discard;
  *value = orvel_stop_requested() ? fmi2True : fmi2False;
  return fmi2OK;
}
fmi2Status fmi2GetStringStatus(fmi2Component c, const fmi2StatusKind, fmi2String*) {
  return checked(c, "fmi2GetStringStatus", {State::stepping, State::failed}) ? fmi2Discard
                                                                             : fmi2Error;
}

// Capabilities the description does not claim.
static fmi2Status not_provided(fmi2Component c, const char* call) {
  if (c != nullptr && c == the_unit.load(std::memory_order_acquire))
    log(static_cast<Unit*>(c), fmi2Error, "logStatusError", "%s: not provided by this unit", call);
  return fmi2Error;
}
fmi2Status fmi2GetFMUstate(fmi2Component c, fmi2FMUstate*) {
  return not_provided(c, "fmi2GetFMUstate");
}
fmi2Status fmi2SetFMUstate(fmi2Component c, fmi2FMUstate) {
  return not_provided(c, "fmi2SetFMUstate");
}
fmi2Status fmi2FreeFMUstate(fmi2Component c, fmi2FMUstate*) {
  return not_provided(c, "fmi2FreeFMUstate");
}
fmi2Status fmi2SerializedFMUstateSize(fmi2Component c, fmi2FMUstate, size_t*) {
  return not_provided(c, "fmi2SerializedFMUstateSize");
}
fmi2Status fmi2SerializeFMUstate(fmi2Component c, fmi2FMUstate, fmi2Byte[], size_t) {
  return not_provided(c, "fmi2SerializeFMUstate");
}
fmi2Status fmi2DeSerializeFMUstate(fmi2Component c, const fmi2Byte[], size_t, fmi2FMUstate*) {
  return not_provided(c, "fmi2DeSerializeFMUstate");
}
fmi2Status fmi2GetDirectionalDerivative(fmi2Component c, const fmi2ValueReference[], size_t,
                                        const fmi2ValueReference[], size_t, const fmi2Real[],
                                        fmi2Real[]) {
  return not_provided(c, "fmi2GetDirectionalDerivative");
}
fmi2Status fmi2SetRealInputDerivatives(fmi2Component c, const fmi2ValueReference[], size_t,
                                       const fmi2Integer[], const fmi2Real[]) {
  return not_provided(c, "fmi2SetRealInputDerivatives");
}
fmi2Status fmi2GetRealOutputDerivatives(fmi2Component c, const fmi2ValueReference[], size_t,
                                        const fmi2Integer[], fmi2Real[]) {
  return not_provided(c, "fmi2GetRealOutputDerivatives");
}

}  // extern "C"
