/* Unpacking and loading of FMI 2.0 co-simulation units. Each load unpacks
 * its archive into a fresh directory below /tmp made for this run alone
 * (mkdtemp, mode 0700), removed again by deleteUnpackedFiles, or at the
 * latest when the process exits. Valid C and C++. */
#ifndef FMU_FUN_H
#define FMU_FUN_H

#include "fmi2.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Unpacks, parses, loads the library and binds the 34 co-simulation and
 * common entries: 0. On any failure it says why on standard output, removes
 * what it unpacked, leaves `fmu` holding nothing and returns -1. The archive
 * may unpack at most ORVEL_FMU_MAX_UNPACKED_BYTES bytes (default 1 GiB) in
 * at most ORVEL_FMU_MAX_ENTRIES entries (default 10000). */
int loadFMU(FMU *fmu, const char *fmuFileName);

/* The directory the unit loaded into `fmu` was unpacked into, or null. */
const char *getUnpackDirectory(const FMU *fmu);

/* "file://" + unpacked directory + "/resources/" of the unit loaded into
 * `fmu`, or null; the caller frees it. */
char *getResourcesLocation(const FMU *fmu);

/* Removes the unpacked directory of the unit loaded into `fmu`, nothing else. */
void deleteUnpackedFiles(const FMU *fmu);

/* The same two, for the unit this process loaded last from the archive path
 * `fmuFileName` (as given to loadFMU); null or nothing when there is none. */
char *getTempResourcesLocation(const char *fmuFileName);
void deleteUnzippedFiles(const char *fmuFileName);

/* Logger callback for units: warnings and worse go to standard error, one
 * line each ("fmu NAME [CATEGORY] LEVEL: MESSAGE"); messages of status
 * fmi2OK only when the environment variable ORVEL_FMU_LOG is "all". */
void fmuLogger(void *componentEnvironment, fmi2String instanceName, fmi2Status status,
               fmi2String category, fmi2String message, ...);

/* Address of a symbol of the library, or null after printing why and
 * clearing *success. */
void *getAdr(int *success, void *dllHandle, const char *functionName);

#ifdef __cplusplus
}
#endif

#endif /* FMU_FUN_H */
