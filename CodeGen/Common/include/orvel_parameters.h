/* Parameters of a model by name, set at program start (-P) and listed (-L).
 * The names are those of the model table (model_table.h): BLOCK.NAME for a
 * scalar parameter, BLOCK.NAME[i] for an entry of an array parameter, and
 * BLOCK.real[K] or BLOCK.int[K] by position. Valid C and C++. */
#ifndef ORVEL_PARAMETERS_H
#define ORVEL_PARAMETERS_H

#include <stddef.h>
#include <stdio.h>

#include "model_table.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Applies one -P argument: "BLOCK.PARAM=VALUE", or the path of a YAML file
 * (ending in .yaml or .yml) holding a map of such names to values. Returns 0
 * when every value was set; otherwise nothing of this argument is set and a
 * message naming the culprit is written into err (one line, no newline). */
int orvel_parameters_apply(const orvel_model_table *table, const char *arg, char *err,
                           size_t err_size);

/* Writes the model's blocks with their parameters and current values, and
 * its signals, one per line. */
void orvel_parameters_list(const orvel_model_table *table, FILE *out);

#ifdef __cplusplus
}
#endif

#endif /* ORVEL_PARAMETERS_H */
