/* A small model module laid out as a code generator writes one: a constant
 * feeding a block that reports what the main program does (see
 * counting_block.cpp). Sampling period 0.0002 s, as in the shipped models. */
#include "blocks.h"
#include "pyblock.h"

void counting_block(int flag, python_block *block);

/* Slot 0 is the constant and slot 1 the counting block. Init, isr and end each call them in this
   order, so the reader never runs ahead of its source. */
python_block block_counting_model[2];
orvel_model_ctx counting_model_ctx;
extern orvel_platform_model_ctx counting_model_pt_ctx;

static double realPar_0[] = {1024.0};
static char *realParNames_0[] = {"Value"};
static int nx_0[2] = {0, 0};
static int nx_1[2] = {0, 0};
/* The one signal of the model. outptr_0 and inptr_1 both hold its address, so what block 0 writes
   is what block 1 reads, with no copy step between them. */
static double Node_1 = 0.0;
static void *outptr_0[] = {&Node_1};
static void *inptr_1[] = {&Node_1};

double counting_model_get_tsamp(void) { return 0.0002; }

void counting_model_init(void)
{
  block_counting_model[0].nin = 0;
  block_counting_model[0].nout = 1;
  block_counting_model[0].nx = nx_0;
  block_counting_model[0].u = 0;
  block_counting_model[0].y = outptr_0;
  block_counting_model[0].realPar = realPar_0;
  block_counting_model[0].realParNum = 1;
  block_counting_model[0].realParNames = realParNames_0;
  block_counting_model[0].intPar = 0;
  block_counting_model[0].intParNum = 0;
  block_counting_model[0].intParNames = 0;
  block_counting_model[0].str = "";
  block_counting_model[0].ptrPar = 0;

  block_counting_model[1].nin = 1;
  block_counting_model[1].nout = 0;
  block_counting_model[1].nx = nx_1;
  block_counting_model[1].u = inptr_1;
  block_counting_model[1].y = 0;
  block_counting_model[1].realPar = 0;
  block_counting_model[1].realParNum = 0;
  block_counting_model[1].realParNames = 0;
  block_counting_model[1].intPar = 0;
  block_counting_model[1].intParNum = 0;
  block_counting_model[1].intParNames = 0;
  block_counting_model[1].str = "";
  block_counting_model[1].ptrPar = 0;

  /* The constant must come first: the counting block prints its input during its own init, and a
     test expects 1024 there, not the 0.0 that Node_1 starts with. */
  constant(FLAG_INIT, &block_counting_model[0]);
  counting_block(FLAG_INIT, &block_counting_model[1]);
}

/* The argument is ignored because the counting block takes the model time from get_run_time()
   instead. */
void counting_model_isr(double t)
{
  (void)t;
  constant(FLAG_OUTPUT, &block_counting_model[0]);
  counting_block(FLAG_OUTPUT, &block_counting_model[1]);
}

void counting_model_end(void)
{
  constant(FLAG_END, &block_counting_model[0]);
  counting_block(FLAG_END, &block_counting_model[1]);
}
