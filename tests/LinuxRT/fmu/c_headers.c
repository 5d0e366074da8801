/* The public FMU headers, compiled as C. */
#include <stddef.h>

#include "fmi2.h"
#include "fmi2Functions.h"
#include "fmu_fun.h"
#include "XmlParserCApi.h"

/* 2 + 44 pointers, in the order users' code relies on. */
int orvel_fmu_record_layout_is_as_declared(void) {
  return sizeof(FMU) == 46 * sizeof(void *) && offsetof(FMU, dllHandle) == sizeof(void *) &&
         offsetof(FMU, getTypesPlatform) == 2 * sizeof(void *) &&
         offsetof(FMU, getStringStatus) == 35 * sizeof(void *) &&
         offsetof(FMU, getNominalsOfContinuousStates) == 45 * sizeof(void *) &&
         sizeof(fmi2CallbackFunctions) == 5 * sizeof(void *) && fmi2OK == 0 && fmi2Pending == 5 &&
         fmi2CoSimulation == 1;
}
