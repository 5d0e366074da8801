/* FMI 2.0 platform types: the C types every unit and every importer agree on
 * for this platform ("default": doubles, ints and C strings). Valid C and C++. */
#ifndef fmi2TypesPlatform_h
#define fmi2TypesPlatform_h

#define fmi2TypesPlatform "default"

typedef void *fmi2Component;            /* instance of a unit */
typedef void *fmi2ComponentEnvironment; /* pointer handed back to the importer's callbacks */
typedef void *fmi2FMUstate;             /* saved state of an instance */
typedef unsigned int fmi2ValueReference;
typedef double fmi2Real;
typedef int fmi2Integer;
typedef int fmi2Boolean;
typedef char fmi2Char;
typedef const fmi2Char *fmi2String;
typedef char fmi2Byte;

#define fmi2True 1
#define fmi2False 0

#endif
