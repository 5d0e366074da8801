/* What an exported FMI 2.0 co-simulation unit adds to a model module: its
 * variables, by value reference, on the model's table (model_table.h).
 * orvel-gen writes one such description per exported model, named
 * MODEL_fmu. Valid C and C++. */
#ifndef ORVEL_FMU_EXPORT_H
#define ORVEL_FMU_EXPORT_H

#ifdef __cplusplus
extern "C" {
#endif

#define ORVEL_FMU_INPUT 0     /* set by the importer; replaces a constant block's value */
#define ORVEL_FMU_OUTPUT 1    /* a signal, read after each step */
#define ORVEL_FMU_PARAMETER 2 /* a block parameter, set before initialisation */

typedef struct {
  unsigned int value_reference;
  int causality;  /* ORVEL_FMU_* */
  int integer;    /* an Integer variable (integer parameter), else Real */
  int signal;     /* input, output: index into the table's signals */
  int block;      /* parameter: the block; input: the constant block driving the signal */
  long slot;      /* parameter: position in the block's realPar or intPar */
} orvel_fmu_variable;

typedef struct {
  const char *guid;
  int nvariables;
  const orvel_fmu_variable *variables;
  /* Null, or (outputs_at: step_end) runs the output calls of the blocks that
   * drive the outputs, whose values depend on their state alone: after a
   * step, the outputs then hold the values at the step's end. */
  void (*outputs_at_step_end)(void);
} orvel_fmu_description;

#ifdef __cplusplus
}
#endif

#endif /* ORVEL_FMU_EXPORT_H */
