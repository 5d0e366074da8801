/* A model module laid out as a code generator writes one: an FMU block
 * whose archive is named by the environment ($ORVEL_TEST_FMU), followed by a
 * recorder of the unit's time output (fmu_run.csv). Period 0.01 s. */
#include "blocks.h"
#include "pyblock.h"

python_block block_fmu_model[2];
orvel_model_ctx fmu_model_ctx;

static double Node_in = 1.0;
static double Node_time = 0.0;
static void *fmu_in[] = {&Node_in};
static void *fmu_out[] = {&Node_time};
static void *rec_in[] = {&Node_time};
static double fmu_realPar[] = {0.01, 0.01};
static int fmu_intPar[] = {0, 0, 0, 3}; /* input to u1 (ref 0), output time (ref 3) */
static int nx[2] = {0, 0};

double fmu_model_get_tsamp(void) { return 0.01; }

static void record(python_block *b, int nin, void **u, int nout, void **y, double *realPar,
                   int *intPar, char *str) {
  b->nin = nin;
  b->nout = nout;
  b->nx = nx;
  b->u = u;
  b->y = y;
  b->realPar = realPar;
  b->intPar = intPar;
  b->str = str;
  b->ptrPar = 0;
}

void fmu_model_init(void)
{
  record(&block_fmu_model[0], 1, fmu_in, 1, fmu_out, fmu_realPar, fmu_intPar, "$ORVEL_TEST_FMU");
  record(&block_fmu_model[1], 1, rec_in, 0, 0, 0, 0, "fmu_run");
  FMUinterface(FLAG_INIT, &block_fmu_model[0]);
  toFile(FLAG_INIT, &block_fmu_model[1]);
}

void fmu_model_isr(double t)
{
  (void)t;
  FMUinterface(FLAG_OUTPUT, &block_fmu_model[0]);
  toFile(FLAG_OUTPUT, &block_fmu_model[1]);
}

void fmu_model_end(void)
{
  FMUinterface(FLAG_END, &block_fmu_model[0]);
  toFile(FLAG_END, &block_fmu_model[1]);
}
