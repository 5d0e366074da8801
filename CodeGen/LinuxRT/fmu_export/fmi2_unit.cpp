// FMI 2.0 co-simulation entry points of a model exported as a unit. Compiled
// with the model module into the unit's library, in place of the main
// program: ORVEL_MODEL names the module, whose entry points, model table
// (MODEL_table) and unit description (MODEL_fmu, written by orvel-gen --fmu)
// this file drives. It configures the library's services for the blocks
// (orvel_host.h) as a unit's host.
//
// The module's signals and parameters are process-wide variables, so the
// unit can be instantiated once per process; a second instance is refused.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>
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

struct Unit {
  fmi2CallbackLogger logger = nullptr;
  fmi2ComponentEnvironment environment = nullptr;
  std::string name;
  State state = State::instantiated;
  bool blocks_initialised = false;  // the init pass ran, the end pass not yet
  double time = 0;                  // model time of the next period
  // The module's values at instantiation, restored by fmi2Reset.
  std::vector<double> real_values, signals;
  std::vector<int> int_values;
  // Variables by value reference (null where a reference is not used).
  std::vector<const orvel_fmu_variable*> by_reference;
  // The last step size accepted and its number of periods: an importer steps
  // with one size, so it is checked once.
  double accepted_step = 0;
  double accepted_periods = 0;
};

Unit* the_unit = nullptr;  // one per process: the module's variables are global

const orvel_model_table& table() { return MODEL_FN(_table); }
const orvel_fmu_description& description() { return MODEL_FN(_fmu); }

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
  if (c == nullptr || c != the_unit) return nullptr;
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

void snapshot(Unit& u) {
  const orvel_model_table& t = table();
  for (int b = 0; b < t.nblocks; ++b) {
    u.real_values.insert(u.real_values.end(), t.blocks[b].real_values,
                         t.blocks[b].real_values + t.blocks[b].real_count);
    u.int_values.insert(u.int_values.end(), t.blocks[b].int_values,
                        t.blocks[b].int_values + t.blocks[b].int_count);
  }
  for (int s = 0; s < t.nsignals; ++s) u.signals.push_back(*t.signals[s].address);
}

void restore(const Unit& u) {
  const orvel_model_table& t = table();
  std::size_t r = 0, i = 0;
  for (int b = 0; b < t.nblocks; ++b) {
    for (int k = 0; k < t.blocks[b].real_count; ++k) t.blocks[b].real_values[k] = u.real_values[r++];
    for (int k = 0; k < t.blocks[b].int_count; ++k) t.blocks[b].int_values[k] = u.int_values[i++];
  }
  for (int s = 0; s < t.nsignals; ++s) *t.signals[s].address = u.signals[s];
}

// Runs the end pass once after the init pass: recordings completed, drives
// zeroed, devices released.
void end_blocks(Unit& u) {
  if (!u.blocks_initialised) return;
  u.blocks_initialised = false;
  MODEL_FN(_end)();
}

// A block's stop request, made through the library's services (which copy
// its message), becomes an error status of the current call: a unit never
// ends its importer's process.
bool stop_requested() { return orvel_host_stop_published() != 0; }

fmi2Status stopped_by_block(Unit& u, const char* where) {
  const char* stop_message = orvel_host_stop_message();
  log(&u, fmi2Error, "logStatusError", "%s: a block ended the run (status %d)%s%s", where,
      orvel_host_stop_status(), stop_message != nullptr ? ": " : "",
      stop_message != nullptr ? stop_message : "");
  u.state = State::failed;
  return fmi2Error;
}

}  // namespace

// ---- FMI 2.0 ---------------------------------------------------------------

extern "C" {

const char* fmi2GetTypesPlatform(void) { return fmi2TypesPlatform; }
const char* fmi2GetVersion(void) { return fmi2Version; }

fmi2Status fmi2SetDebugLogging(fmi2Component c, fmi2Boolean, size_t, const fmi2String[]) {
  return c != nullptr && c == the_unit ? fmi2OK : fmi2Error;
}

fmi2Component fmi2Instantiate(fmi2String instanceName, fmi2Type fmuType, fmi2String fmuGUID,
                              fmi2String, const fmi2CallbackFunctions* functions, fmi2Boolean,
                              fmi2Boolean) {
  Unit probe;  // for messages before there is an instance
  if (functions != nullptr) {
    probe.logger = functions->logger;
    probe.environment = functions->componentEnvironment;
  }
  probe.name = instanceName != nullptr ? instanceName : "";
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
  if (the_unit != nullptr) {
    log(&probe, fmi2Error, "logStatusError",
        "fmi2Instantiate: " ORVEL_STRING(ORVEL_MODEL)
        " can be instantiated only once per process: its signals are process-wide, and "
        "instance \"%s\" holds them",
        the_unit->name.c_str());
    return nullptr;
  }
  Unit* u = new Unit(probe);
  snapshot(*u);
  const orvel_fmu_description& d = description();
  for (int i = 0; i < d.nvariables; ++i) {
    const unsigned vr = d.variables[i].value_reference;
    if (vr >= u->by_reference.size()) u->by_reference.resize(vr + 1, nullptr);
    u->by_reference[vr] = &d.variables[i];
  }
  orvel_host_set_sampling_period(MODEL_FN(_get_tsamp)());
  orvel_host_set_model_table(&table());
  orvel_host_set_run_time(u->time);
  orvel_host_clear_stop();
  the_unit = u;
  return u;
}

void fmi2FreeInstance(fmi2Component c) {
  if (c == nullptr || c != the_unit) return;
  Unit* u = static_cast<Unit*>(c);
  end_blocks(*u);  // a unit freed without fmi2Terminate still releases its devices
  the_unit = nullptr;
  delete u;
}

fmi2Status fmi2SetupExperiment(fmi2Component c, fmi2Boolean, fmi2Real, fmi2Real startTime,
                               fmi2Boolean, fmi2Real) {
  Unit* u = checked(c, "fmi2SetupExperiment", {State::instantiated});
  if (u == nullptr) return fmi2Error;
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
  if (stop_requested()) return stopped_by_block(*u, "fmi2ExitInitializationMode");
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
  restore(*u);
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
  if (communicationStepSize != u->accepted_step) {
    const double tsamp = MODEL_FN(_get_tsamp)();
    const double periods = std::round(communicationStepSize / tsamp);
    // A step is a whole number of sampling periods, within 1e-9 relative;
    // anything else is refused, never rounded silently.
    if (!(communicationStepSize > 0) || periods < 1 ||
        std::fabs(communicationStepSize - periods * tsamp) > 1e-9 * communicationStepSize) {
      log(u, fmi2Error, "logStatusError",
          "fmi2DoStep: the step %.17g s is not a whole number of sampling periods of %.17g s",
          communicationStepSize, tsamp);
      return fmi2Error;
    }
    u->accepted_step = communicationStepSize;
    u->accepted_periods = periods;
  }
  const double tsamp = MODEL_FN(_get_tsamp)();
  const double periods = u->accepted_periods;
  (void)currentCommunicationPoint;  // the model keeps its own time, as a model program does
  for (double k = 0; k < periods; ++k) {
    MODEL_FN(_isr)(u->time);
    u->time = u->time + tsamp;  // accumulated, as the main program does
    orvel_host_set_run_time(u->time);
    if (stop_requested()) return stopped_by_block(*u, "fmi2DoStep");
  }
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
  *value = stop_requested() ? fmi2True : fmi2False;
  return fmi2OK;
}
fmi2Status fmi2GetStringStatus(fmi2Component c, const fmi2StatusKind, fmi2String*) {
  return checked(c, "fmi2GetStringStatus", {State::stepping, State::failed}) ? fmi2Discard
                                                                             : fmi2Error;
}

// Capabilities the description does not claim.
static fmi2Status not_provided(fmi2Component c, const char* call) {
  if (c != nullptr && c == the_unit)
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
