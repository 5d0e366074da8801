/* A loaded FMI 2.0 unit: its parsed description, the handle of its shared
 * library and the unit's entry points. Valid C and C++. */
#ifndef FMI2_H
#define FMI2_H

#include "fmi2FunctionTypes.h"
#include "fmi2TypesPlatform.h"
#include "XmlParserCApi.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Filled by loadFMU in order: the description first, because its modelIdentifier names the library
   to open, then the handle, then the entries looked up through it. The record's address is also
   the key to its unpacked directory, so a copy at another address does not find it. Pass in a
   zeroed record: a failed load closes any non-null handle found here, even when no library was
   opened. */
typedef struct {
  ModelDescription *modelDescription; /* owned by the record's user */
  /* The entries bound below point into this library, so none may be called once it is closed. */
  void *dllHandle;
  /* Bound by the loader. */
  fmi2GetTypesPlatformTYPE *getTypesPlatform;
  /* Decides the prefix together with instantiate: if fmi2GetVersion and fmi2Instantiate are both
     missing, all entries are looked up again as fmiGetVersion and so on. */
  fmi2GetVersionTYPE *getVersion;
  fmi2SetDebugLoggingTYPE *setDebugLogging;
  fmi2InstantiateTYPE *instantiate;
  fmi2FreeInstanceTYPE *freeInstance;
  fmi2SetupExperimentTYPE *setupExperiment;
  fmi2EnterInitializationModeTYPE *enterInitializationMode;
  fmi2ExitInitializationModeTYPE *exitInitializationMode;
  fmi2TerminateTYPE *terminate;
  fmi2ResetTYPE *reset;
  fmi2GetRealTYPE *getReal;
  fmi2GetIntegerTYPE *getInteger;
  fmi2GetBooleanTYPE *getBoolean;
  fmi2GetStringTYPE *getString;
  fmi2SetRealTYPE *setReal;
  fmi2SetIntegerTYPE *setInteger;
  fmi2SetBooleanTYPE *setBoolean;
  fmi2SetStringTYPE *setString;
  fmi2GetFMUstateTYPE *getFMUstate;
  fmi2SetFMUstateTYPE *setFMUstate;
  fmi2FreeFMUstateTYPE *freeFMUstate;
  fmi2SerializedFMUstateSizeTYPE *serializedFMUstateSize;
  fmi2SerializeFMUstateTYPE *serializeFMUstate;
  fmi2DeSerializeFMUstateTYPE *deSerializeFMUstate;
  /* Must be exported even by a unit without directional derivatives, since one missing symbol
     fails the load. */
  fmi2GetDirectionalDerivativeTYPE *getDirectionalDerivative;
  fmi2SetRealInputDerivativesTYPE *setRealInputDerivatives;
  fmi2GetRealOutputDerivativesTYPE *getRealOutputDerivatives;
  fmi2DoStepTYPE *doStep;
  fmi2CancelStepTYPE *cancelStep;
  fmi2GetStatusTYPE *getStatus;
  fmi2GetRealStatusTYPE *getRealStatus;
  fmi2GetIntegerStatusTYPE *getIntegerStatus;
  fmi2GetBooleanStatusTYPE *getBooleanStatus;
  fmi2GetStringStatusTYPE *getStringStatus;
  /* Model exchange: never looked up, left null. */
  fmi2EnterEventModeTYPE *enterEventMode;
  /* The loader does not write this group, so the nulls come from the caller's zeroed record. */
  fmi2NewDiscreteStatesTYPE *newDiscreteStates;
  fmi2EnterContinuousTimeModeTYPE *enterContinuousTimeMode;
  fmi2CompletedIntegratorStepTYPE *completedIntegratorStep;
  fmi2SetTimeTYPE *setTime;
  fmi2SetContinuousStatesTYPE *setContinuousStates;
  fmi2GetDerivativesTYPE *getDerivatives;
  fmi2GetEventIndicatorsTYPE *getEventIndicators;
  fmi2GetContinuousStatesTYPE *getContinuousStates;
  fmi2GetNominalsOfContinuousStatesTYPE *getNominalsOfContinuousStates;
} FMU;

#ifdef __cplusplus
}
#endif

#endif /* FMI2_H */
