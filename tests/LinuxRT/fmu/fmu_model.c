/* A model module laid out as a code generator writes one: an FMU block
 * whose archive is named by the environment ($ORVEL_TEST_FMU), followed by a
 * recorder of the unit's time output (fmu_run.csv). Period 0.01 s. */
#include "blocks.h"
#include "hand_written_model.h"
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
                   int realParNum, int *intPar, int intParNum, char *str) {
  b->nin = nin;
  b->nout = nout;
  b->nx = nx;
  b->u = u;
  b->y = y;
  b->realPar = realPar;
  b->realParNum = realParNum;
  b->intPar = intPar;
  b->intParNum = intParNum;
  b->str = str;
  b->ptrPar = 0;
}

static void (*const dispatchers[2])(int, python_block *) = {FMUinterface, toFile};
static int initialised;

void fmu_model_init(void)
{
  record(&block_fmu_model[0], 1, fmu_in, 1, fmu_out, fmu_realPar, 2, fmu_intPar, 4,
         "$ORVEL_TEST_FMU");
  record(&block_fmu_model[1], 1, rec_in, 0, 0, 0, 0, 0, 0, "fmu_run");
  initialised = orvel_test_init_pass(dispatchers, block_fmu_model, 2);
}

void fmu_model_isr(double t)
{
  (void)t;
  FMUinterface(FLAG_OUTPUT, &block_fmu_model[0]);
  toFile(FLAG_OUTPUT, &block_fmu_model[1]);
}

void fmu_model_end(void)
{
  orvel_test_end_pass(dispatchers, block_fmu_model, initialised);
}
