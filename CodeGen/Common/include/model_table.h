/* Description of a model for the runtime and for tools: the model's name and
 * sampling period, every block's name, type and record, every signal's name
 * and address. A generated module defines one such table, named MODEL_table;
 * modules without one keep working (the main program refers to it weakly).
 * Valid C and C++. */
#ifndef ORVEL_MODEL_TABLE_H
#define ORVEL_MODEL_TABLE_H

#include "pyblock.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Flags of one parameter entry, from the block catalogue. */
#define ORVEL_PARAM_FIXED 1 /* never set from outside: a size, a layout index, or state the block keeps */
#define ORVEL_PARAM_LIVE  2 /* safe to change while the model runs */

/* One entry of a block's realPar or intPar array. Entries of an array
 * parameter share its name and differ by index ("A", 0..3 for a 2x2 A). */
typedef struct {
  const char *name;    /* the catalogue's name of the parameter */
  int index;           /* position within that parameter, 0 for a scalar */
  int count;           /* entries of that parameter (1 for a scalar) */
  int flags;           /* ORVEL_PARAM_* */
} orvel_param_info;

typedef struct {
  const char *name;    /* block name in the diagram */
  const char *type;    /* block type: the dispatcher's name and catalogue entry */
  python_block *record; /* the block's record in block_MODEL (filled by MODEL_init) */
  /* The block's parameter arrays, the same the record points to once MODEL_init
   * has filled it: valid from program start, so parameters can be set before
   * MODEL_init and its init pass. */
  double *real_values; int real_count;
  int *int_values; int int_count;
  const char *str;     /* text parameter, "" when none */
  const orvel_param_info *real; /* one per real_values entry, or null */
  const orvel_param_info *ints; /* one per int_values entry, or null */
  /* The block's rate: it runs in the periods p with p % every == offset and
   * holds its outputs in between. 0 (a table written without rates) means
   * every period, as 1 does. */
  int every, offset;
} orvel_block_info;

typedef struct {
  const char *name;    /* signal name in the diagram (the output that drives it) */
  double *address;     /* the signal variable */
} orvel_signal_info;

/* A number the diagram names once (its `parameters:` section), with the
 * value its expressions gave: what the block parameters were computed from. */
typedef struct {
  const char *name;
  double value;
} orvel_diagram_parameter;

typedef struct {
  const char *model;   /* model name, a C identifier */
  double tsamp;        /* sampling period in seconds */
  int nblocks;
  const orvel_block_info *blocks;   /* in table order */
  int nsignals;
  const orvel_signal_info *signals; /* in signal-number order */
  int nparameters;     /* the diagram's named numbers (0 for a table written without) */
  const orvel_diagram_parameter *parameters;
} orvel_model_table;

/* Service of the main program: the running model's table, or null when its
 * module has none. */
const orvel_model_table *orvel_get_model_table(void);

#ifdef __cplusplus
}
#endif

#endif /* ORVEL_MODEL_TABLE_H */
