/* Unpacking and loading of FMI 2.0 co-simulation units. An FMU archive P is
 * unpacked into the directory "/tmp/" + P without its extension, which is
 * created for the current user alone. Valid C and C++. */
#ifndef FMU_FUN_H
#define FMU_FUN_H

#include "fmi2.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Unpacks, parses, loads the library and binds the 34 co-simulation and
 * common entries; ends the process with status 1 on any failure. */
void loadFMU(FMU *fmu, const char *fmuFileName);

/* "file:///" + unpacked directory + "/resources/"; the caller frees it. */
char *getTempResourcesLocation(const char *fmuFileName);

/* Removes the unpacked directory and everything below it, nothing else. */
void deleteUnzippedFiles(const char *fmuFileName);

/* Logger callback for units: discards every message. */
void fmuLogger(void *componentEnvironment, fmi2String instanceName, fmi2Status status,
               fmi2String category, fmi2String message, ...);

/* Address of a symbol of the library, or null after printing why and
 * clearing *success. */
void *getAdr(int *success, void *dllHandle, const char *functionName);

#ifdef __cplusplus
}
#endif

#endif /* FMU_FUN_H */
