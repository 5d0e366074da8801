/* FMI 2.0 co-simulation entry points shared by the test units. The unit
 * checks that it is called in an allowed state and at its own time, as a
 * compliant unit does, and records every call so that tests can read the
 * sequence back through unit_call_log().
 *
 * Build options: UNIT_RC_NAMES exports the release-candidate names (fmiX),
 * UNIT_NO_GET_STRING_STATUS leaves that entry out, UNIT_STATUS_REQUESTS
 * answers the statuses asked for in the environment variable
 * ORVEL_TEST_UNIT_REQUESTS ("setupExperiment=1,getReal=1,doStepRefusals=3"),
 * UNIT_ALWAYS_REFUSE_STEP makes every doStep answer fmi2Discard.
 * Further requests: "instantiate=1" gives null, "instantiate=2" never
 * returns (after printing "unit: instantiate hangs" on standard output);
 * "doStepFrom=N" applies the doStep status from the Nth step on (default 1).
 * After fmi2Error or fmi2Fatal the instance is in error and answers every
 * call but freeInstance with fmi2Error, recording it. */
#include <math.h>
#include <stdarg.h>
#include <unistd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "unit.h"

#ifdef UNIT_RC_NAMES
#include "fmi2FunctionTypes.h"
/* Pastes the prefix onto each entry point, so FN(DoStep) becomes fmiDoStep here and fmi2DoStep in
   the other branch. */
#define FN(name) fmi##name
#else
#include "fmi2Functions.h"
/* These names are also declared by fmi2Functions.h, so the compiler checks each definition against
   its prototype. */
#define FN(name) fmi2##name
#endif

/* The normal path runs from left to right up to TERMINATED. IN_ERROR is entered only from doStep,
   and the entry points that check the state refuse it because they list the states they accept. */
enum { INSTANTIATED, INITIALIZING, STEPPING, TERMINATED, IN_ERROR };

/* One running unit, in memory from the importer's allocateMemory and given back through freeMemory
   of the same callbacks. */
typedef struct {
  const fmi2CallbackFunctions *functions; /* kept, as the standard allows */
  char name[64];
  double r[UNIT_MAX_REALS];
  double time;
  int state;
} Instance;

/* ---- call log ---------------------------------------------------------- */

static char call_log[1 << 18];
/* Stays at or below sizeof call_log - 1, so there is always room for the terminator. */
static size_t call_log_length;
static int call_log_on = 1;

/* Benchmarks turn the log off to time the calls alone. */
void unit_enable_call_log(int on) { call_log_on = on; }

/* Appends formatted text to the log. Callers supply their own newline, which lets getReal and
   setReal build one line from several calls. */
static void record(const char *format, ...) {
  if (!call_log_on) return;
  va_list args;
  va_start(args, format);
  if (call_log_length < sizeof call_log) {
    int n = vsnprintf(call_log + call_log_length, sizeof call_log - call_log_length, format, args);
    if (n > 0) call_log_length += (size_t)n;
    /* vsnprintf returns the length it wanted, not what fitted. With 262140 of the 262144 bytes
       used, a text of 10 characters stores 3 and would move the length to 262150; it is held at
       262143, where the terminator is. Later calls then add nothing. */
    if (call_log_length > sizeof call_log - 1) call_log_length = sizeof call_log - 1;
  }
  va_end(args);
}

/* Hands out the live buffer, not a copy: later calls extend the text and clearing empties it. */
const char *unit_call_log(void) { return call_log; }
void unit_clear_call_log(void) {
  /* Both resets are needed: the length places the next entry, while the first byte is what a
     reader of the string sees. */
  call_log_length = 0;
  call_log[0] = '\0';
}

/* The callbacks pointer of the latest instantiate call, stored before the arguments are checked,
   so it is set even when that call returns null. */
static const fmi2CallbackFunctions *last_functions;
const fmi2CallbackFunctions *unit_callbacks(void) { return last_functions; }

/* ---- requested statuses ------------------------------------------------- */

enum { R_SETUP, R_ENTER, R_EXIT, R_GETREAL, R_SETREAL, R_DOSTEP, R_COUNT };
/* Indexed by the R_ constants. Zero is fmi2OK, so an entry nobody asked for changes nothing. */
static fmi2Status requested[R_COUNT];
static int instantiate_fails;
static long step_refusals;
static long step_status_from;
static long steps_made;

/* Runs at the start of every instantiation, so requests and step counts do not carry over from an
   earlier instance in the same process. The settings are shared by the whole library, not kept per
   instance. */
static void read_requests(void) {
  memset(requested, 0, sizeof requested);
  instantiate_fails = 0;
  step_refusals = 0;
  step_status_from = 1;
  steps_made = 0;
#ifdef UNIT_STATUS_REQUESTS
  /* Must stay in the order of the R_ constants, because the index found here is the index into
     requested. */
  static const char *const request_names[R_COUNT] = {
      "setupExperiment", "enterInitializationMode", "exitInitializationMode",
      "getReal", "setReal", "doStep"};
  const char *text = getenv("ORVEL_TEST_UNIT_REQUESTS");
  while (text != NULL && *text != '\0') {
    char key[64];
    long value = 0;
    int used = 0;
    /* %n stores the characters consumed and is not counted in the result, hence 2. For
       "doStep=3,doStepFrom=11" the first pass reads key doStep, value 3 and used 8; the comma is
       then skipped. A malformed item ends the parsing but keeps what was read before it. */
    if (sscanf(text, "%63[^=]=%ld%n", key, &value, &used) != 2) break;
    if (strcmp(key, "instantiate") == 0) instantiate_fails = (int)value;
    if (strcmp(key, "doStepRefusals") == 0) step_refusals = value;
    if (strcmp(key, "doStepFrom") == 0) step_status_from = value;
    for (int k = 0; k < R_COUNT; ++k)
      if (strcmp(key, request_names[k]) == 0) requested[k] = (fmi2Status)value;
    text += used;
    if (*text == ',') ++text;
  }
#endif
}

static fmi2Status answer(int request) { return requested[request]; }

/* ---- entry points ------------------------------------------------------- */

const char *FN(GetTypesPlatform)(void) { return fmi2TypesPlatform; }
const char *FN(GetVersion)(void) { return "2.0"; }

fmi2Status FN(SetDebugLogging)(fmi2Component c, fmi2Boolean loggingOn, size_t n,
                               const fmi2String categories[]) {
  (void)c, (void)loggingOn, (void)n, (void)categories;
  return fmi2OK;
}

/* The instance handed out last, until it is freed. An importer may not call
 * freeInstance after fmi2Fatal, so that instance is never freed: held here,
 * it is still reachable when the process ends, as a unit's own would be. */
static Instance *live_instance;

/* Returns an instance in state INSTANTIATED, or null after a refusal. The call is logged before
   any check, so refused attempts show in the log too. */
fmi2Component FN(Instantiate)(fmi2String instanceName, fmi2Type fmuType, fmi2String fmuGUID,
                              fmi2String fmuResourceLocation,
                              const fmi2CallbackFunctions *functions, fmi2Boolean visible,
                              fmi2Boolean loggingOn) {
  read_requests();
  record("instantiate %s %d %s %s %d %d\n", instanceName, (int)fmuType, fmuGUID,
         fmuResourceLocation, visible, loggingOn);
  last_functions = functions;
  if (instantiate_fails == 2) {
    fputs("unit: instantiate hangs\n", stdout);
    /* Standard output is fully buffered when it is a pipe; without the flush, a test waiting for
       this text would not see it before the endless loop. */
    fflush(stdout);
    for (;;) sleep(1);
  }
  /* The value 2 was handled above, so any other nonzero request ends here with null. The GUID must
     match the one compiled into the unit. */
  if (instantiate_fails || fmuType != fmi2CoSimulation || functions == NULL ||
      functions->allocateMemory == NULL || strcmp(fmuGUID, unit_guid) != 0)
    return NULL;
  Instance *inst = (Instance *)functions->allocateMemory(1, sizeof(Instance));
  if (inst == NULL) return NULL;
  inst->functions = functions;
  /* The name is copied, cut to 63 characters if longer, so the instance does not depend on the
     caller's string. */
  snprintf(inst->name, sizeof inst->name, "%s", instanceName);
  /* The resources folder, as a path: what follows "file://". */
  const char *resources = strncmp(fmuResourceLocation, "file://", 7) == 0
                              ? fmuResourceLocation + 7 : fmuResourceLocation;
  /* A unit can refuse to start, as the lag unit does when its tau.txt is absent or holds no
     positive number. The memory is returned here because the caller gets no instance to free. */
  if (unit_start(inst->r, resources) != 0) {
    functions->freeMemory(inst);
    return NULL;
  }
  inst->state = INSTANTIATED;
  live_instance = inst;
  return inst;
}

void FN(FreeInstance)(fmi2Component c) {
  Instance *inst = (Instance *)c;
  record("freeInstance\n");
  /* Null is accepted, but the call has already been logged. */
  if (inst == NULL) return;
  /* Through the record given at instantiation: it must still be there. */
  inst->functions->logger(inst->functions->componentEnvironment, inst->name, fmi2OK, "unit",
                          "freed");
  /* Cleared before the memory goes, so the pointer never refers to a freed instance. */
  if (inst == live_instance) live_instance = NULL;
  inst->functions->freeMemory(inst);
}

fmi2Status FN(SetupExperiment)(fmi2Component c, fmi2Boolean toleranceDefined, fmi2Real tolerance,
                               fmi2Real startTime, fmi2Boolean stopTimeDefined,
                               fmi2Real stopTime) {
  Instance *inst = (Instance *)c;
  record("setupExperiment %d %.17g %.17g %d %.17g\n", toleranceDefined, tolerance, startTime,
         stopTimeDefined, stopTime);
  if (inst->state != INSTANTIATED) return fmi2Error;
  /* Sets the time at which the first doStep has to start. The state stays INSTANTIATED until
     initialization mode is entered. */
  inst->time = startTime;
  return answer(R_SETUP);
}

fmi2Status FN(EnterInitializationMode)(fmi2Component c) {
  Instance *inst = (Instance *)c;
  record("enterInitializationMode\n");
  if (inst->state != INSTANTIATED) return fmi2Error;
  inst->state = INITIALIZING;
  /* The state has already moved on, so a requested status is reported without undoing the
     transition. */
  return answer(R_ENTER);
}

fmi2Status FN(ExitInitializationMode)(fmi2Component c) {
  Instance *inst = (Instance *)c;
  record("exitInitializationMode\n");
  if (inst->state != INITIALIZING) return fmi2Error;
  inst->state = STEPPING;
  return answer(R_EXIT);
}

/* Accepted only while stepping: a unit in error, or one terminated before, answers fmi2Error. */
fmi2Status FN(Terminate)(fmi2Component c) {
  Instance *inst = (Instance *)c;
  record("terminate\n");
  if (inst->state != STEPPING) return fmi2Error;
  inst->state = TERMINATED;
  return fmi2OK;
}

fmi2Status FN(Reset)(fmi2Component c) {
  Instance *inst = (Instance *)c;
  inst->state = INSTANTIATED;
  return fmi2OK;
}

/* True when every reference is below the unit's count of reals; an empty list passes without vr
   being read. */
static int known(size_t nvr, const fmi2ValueReference vr[]) {
  for (size_t k = 0; k < nvr; ++k)
    if (vr[k] >= unit_real_count) return 0;
  return 1;
}

/* Logs the count and then the references, as in "getReal 2 0 3" for references 0 and 3. */
fmi2Status FN(GetReal)(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                       fmi2Real value[]) {
  Instance *inst = (Instance *)c;
  record("getReal %zu", nvr);
  for (size_t k = 0; k < nvr; ++k) record(" %u", vr[k]);
  record("\n");
  if (inst->state != INITIALIZING && inst->state != STEPPING) return fmi2Error;
  if ((nvr > 0 && (vr == NULL || value == NULL)) || !known(nvr, vr)) return fmi2Error;
  /* Derived values are recomputed at each read, so an input set just before shows at once: in the
     feedthrough unit, u1 = 3 with gain 2 reads y = 6 without a step. */
  unit_outputs(inst->r);
  for (size_t k = 0; k < nvr; ++k) value[k] = inst->r[vr[k]];
  /* The values are already filled in when a requested status is returned. */
  return answer(R_GETREAL);
}

fmi2Status FN(SetReal)(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                       const fmi2Real value[]) {
  Instance *inst = (Instance *)c;
  record("setReal %zu", nvr);
  /* %.17g has enough digits to give back the exact double when the log is parsed. */
  for (size_t k = 0; k < nvr; ++k) record(" %u=%.17g", vr[k], value[k]);
  record("\n");
  /* Unlike getReal, setting is also allowed before initialization mode, so that start values can
     be given. */
  if (inst->state != INSTANTIATED && inst->state != INITIALIZING && inst->state != STEPPING)
    return fmi2Error;
  /* All references are checked before the first write, so a refused call changes no variable. */
  if ((nvr > 0 && (vr == NULL || value == NULL)) || !known(nvr, vr)) return fmi2Error;
  for (size_t k = 0; k < nvr; ++k) inst->r[vr[k]] = value[k];
  return answer(R_SETREAL);
}

/* Checks the state and the step, then applies any requested refusal or status, and only then
   advances. A step that returns early leaves the variables and the time as they were. */
fmi2Status FN(DoStep)(fmi2Component c, fmi2Real currentCommunicationPoint,
                      fmi2Real communicationStepSize, fmi2Boolean noSetFMUStatePriorToCurrentPoint) {
  Instance *inst = (Instance *)c;
  record("doStep %.17g %.17g %d\n", currentCommunicationPoint, communicationStepSize,
         noSetFMUStatePriorToCurrentPoint);
  if (inst->state != STEPPING || communicationStepSize <= 0) return fmi2Error;
  /* A step must start where the unit stands. */
  if (fabs(currentCommunicationPoint - inst->time) >
      1e-9 * (fabs(inst->time) + communicationStepSize))
    return fmi2Error;
#ifdef UNIT_ALWAYS_REFUSE_STEP
  return fmi2Discard;
#endif
  /* Refused steps are not counted in steps_made. With doStepRefusals=3 the first three calls
     answer fmi2Discard, and the fourth is step 1 for doStepFrom. */
  if (step_refusals > 0) {
    --step_refusals;
    return fmi2Discard;
  }
  fmi2Status result = fmi2OK;
  /* With doStep=3 and doStepFrom=11, ten steps succeed and the eleventh returns fmi2Error. Started
     at time 0 with steps of 0.01, that is the step from 0.1. */
  if (++steps_made >= step_status_from && answer(R_DOSTEP) != fmi2OK) {
    /* Relies on the order of fmi2Status, where OK, Warning and Discard come before Error. A
       discarded step therefore leaves the unit usable. */
    if (answer(R_DOSTEP) >= fmi2Error) inst->state = IN_ERROR;
    if (answer(R_DOSTEP) != fmi2Warning) return answer(R_DOSTEP);
    result = fmi2Warning; /* the step is made all the same */
  }
  inst->functions->logger(inst->functions->componentEnvironment, inst->name, result, "unit",
                          "step from %g", currentCommunicationPoint);
  unit_advance(inst->r, inst->time, communicationStepSize);
  /* Taken from the caller's point rather than the unit's own sum, so rounding differences within
     the tolerance do not build up over a long run. */
  inst->time = currentCommunicationPoint + communicationStepSize;
  return result;
}

/* Everything below is offered but not used by the importer under test. */

fmi2Status FN(GetInteger)(fmi2Component c, const fmi2ValueReference vr[], size_t n, fmi2Integer v[]) {
  (void)c, (void)vr, (void)v;
  /* There are only real variables, so a reference of another type is an error, while an empty
     request succeeds. The other integer, boolean and string accessors follow the same rule. */
  return n == 0 ? fmi2OK : fmi2Error;
}
fmi2Status FN(GetBoolean)(fmi2Component c, const fmi2ValueReference vr[], size_t n, fmi2Boolean v[]) {
  (void)c, (void)vr, (void)v;
  return n == 0 ? fmi2OK : fmi2Error;
}
fmi2Status FN(GetString)(fmi2Component c, const fmi2ValueReference vr[], size_t n, fmi2String v[]) {
  (void)c, (void)vr, (void)v;
  return n == 0 ? fmi2OK : fmi2Error;
}
fmi2Status FN(SetInteger)(fmi2Component c, const fmi2ValueReference vr[], size_t n,
                          const fmi2Integer v[]) {
  (void)c, (void)vr, (void)v;
  return n == 0 ? fmi2OK : fmi2Error;
}
fmi2Status FN(SetBoolean)(fmi2Component c, const fmi2ValueReference vr[], size_t n,
                          const fmi2Boolean v[]) {
  (void)c, (void)vr, (void)v;
  return n == 0 ? fmi2OK : fmi2Error;
}
fmi2Status FN(SetString)(fmi2Component c, const fmi2ValueReference vr[], size_t n,
                         const fmi2String v[]) {
  (void)c, (void)vr, (void)v;
  return n == 0 ? fmi2OK : fmi2Error;
}
fmi2Status FN(GetFMUstate)(fmi2Component c, fmi2FMUstate *s) {
  (void)c, (void)s;
  /* State saving is not supported, and the calls in this group leave their output arguments
     untouched. */
  return fmi2Error;
}
fmi2Status FN(SetFMUstate)(fmi2Component c, fmi2FMUstate s) {
  (void)c, (void)s;
  return fmi2Error;
}
fmi2Status FN(FreeFMUstate)(fmi2Component c, fmi2FMUstate *s) {
  (void)c, (void)s;
  return fmi2Error;
}
fmi2Status FN(SerializedFMUstateSize)(fmi2Component c, fmi2FMUstate s, size_t *size) {
  (void)c, (void)s, (void)size;
  return fmi2Error;
}
fmi2Status FN(SerializeFMUstate)(fmi2Component c, fmi2FMUstate s, fmi2Byte b[], size_t size) {
  (void)c, (void)s, (void)b, (void)size;
  return fmi2Error;
}
fmi2Status FN(DeSerializeFMUstate)(fmi2Component c, const fmi2Byte b[], size_t size,
                                   fmi2FMUstate *s) {
  (void)c, (void)b, (void)size, (void)s;
  return fmi2Error;
}
fmi2Status FN(GetDirectionalDerivative)(fmi2Component c, const fmi2ValueReference u[], size_t nu,
                                        const fmi2ValueReference k[], size_t nk,
                                        const fmi2Real dk[], fmi2Real du[]) {
  (void)c, (void)u, (void)nu, (void)k, (void)nk, (void)dk, (void)du;
  return fmi2Error;
}
fmi2Status FN(SetRealInputDerivatives)(fmi2Component c, const fmi2ValueReference vr[], size_t n,
                                       const fmi2Integer order[], const fmi2Real v[]) {
  (void)c, (void)vr, (void)n, (void)order, (void)v;
  return fmi2Error;
}
fmi2Status FN(GetRealOutputDerivatives)(fmi2Component c, const fmi2ValueReference vr[], size_t n,
                                        const fmi2Integer order[], fmi2Real v[]) {
  (void)c, (void)vr, (void)n, (void)order, (void)v;
  return fmi2Error;
}
fmi2Status FN(CancelStep)(fmi2Component c) {
  (void)c;
  return fmi2Error;
}
fmi2Status FN(GetStatus)(fmi2Component c, const fmi2StatusKind s, fmi2Status *v) {
  (void)c, (void)s, (void)v;
  /* Discard tells the importer that this status is not available; v is not written. */
  return fmi2Discard;
}
fmi2Status FN(GetRealStatus)(fmi2Component c, const fmi2StatusKind s, fmi2Real *v) {
  Instance *inst = (Instance *)c;
  /* The one status query that is answered. After a refused step it gives the end of the last
     completed step, or the start time if none was made. */
  if (s != fmi2LastSuccessfulTime) return fmi2Discard;
  *v = inst->time;
  return fmi2OK;
}
fmi2Status FN(GetIntegerStatus)(fmi2Component c, const fmi2StatusKind s, fmi2Integer *v) {
  (void)c, (void)s, (void)v;
  return fmi2Discard;
}
fmi2Status FN(GetBooleanStatus)(fmi2Component c, const fmi2StatusKind s, fmi2Boolean *v) {
  (void)c, (void)s, (void)v;
  return fmi2Discard;
}
#ifndef UNIT_NO_GET_STRING_STATUS
fmi2Status FN(GetStringStatus)(fmi2Component c, const fmi2StatusKind s, fmi2String *v) {
  (void)c, (void)s, (void)v;
  return fmi2Discard;
}
#endif
