/* A small model module laid out as a code generator writes one: a constant
 * recorded by toFile into probe_rec.csv, and the probe block (see
 * probe_block.cpp) that stops the run or overruns its periods on request.
 * Sampling period 0.0002 s, as in the shipped models, unless PROBE_TSAMP
 * gives another. */
#include <stdlib.h>

#include "hand_written_model.h"
#include "pyblock.h"

void constant(int flag, python_block *block);
void toFile(int flag, python_block *block);
void probe_block(int flag, python_block *block);

python_block block_probe_model[3];

static double realPar_0[] = {1024.0};
static char *realParNames_0[] = {"Value"};
static int nx_0[2] = {0, 0};
static int nx_1[2] = {0, 0};
static int nx_2[2] = {0, 0};
static double Node_1 = 0.0;
static void *outptr_0[] = {&Node_1};
static void *inptr_1[] = {&Node_1};

static void (*const dispatchers[3])(int, python_block *) = {constant, toFile, probe_block};
static int initialised;

/* PROBE_TSAMP=s gives another sampling period, for tests of -R's checks. */
double probe_model_get_tsamp(void)
{
  const char *tsamp = getenv("PROBE_TSAMP");
  return tsamp ? strtod(tsamp, 0) : 0.0002;
}

static void set_record(python_block *b, int nin, int nout, int *nx, void **u, void **y, char *str)
{
  b->nin = nin;
  b->nout = nout;
  b->nx = nx;
  b->u = u;
  b->y = y;
  b->realPar = 0;
  b->realParNum = 0;
  b->realParNames = 0;
  b->intPar = 0;
  b->intParNum = 0;
  b->intParNames = 0;
  b->str = str;
  b->ptrPar = 0;
}

void probe_model_init(void)
{
  set_record(&block_probe_model[0], 0, 1, nx_0, 0, outptr_0, "");
  block_probe_model[0].realPar = realPar_0;
  block_probe_model[0].realParNum = 1;
  block_probe_model[0].realParNames = realParNames_0;
  set_record(&block_probe_model[1], 1, 0, nx_1, inptr_1, 0, "probe_rec");
  set_record(&block_probe_model[2], 0, 0, nx_2, 0, 0, "");

  initialised = orvel_test_init_pass(dispatchers, block_probe_model, 3);
}

void probe_model_isr(double t)
{
  (void)t;
  constant(FLAG_OUTPUT, &block_probe_model[0]);
  toFile(FLAG_OUTPUT, &block_probe_model[1]);
  probe_block(FLAG_OUTPUT, &block_probe_model[2]);
}

void probe_model_end(void)
{
  orvel_test_end_pass(dispatchers, block_probe_model, initialised);
}
