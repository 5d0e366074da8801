/* Generated model module "gain_model": a constant 0.5 through a gain of 4
 * and a sum with a second constant, recorded to gain_model.csv. Five blocks,
 * four signals. */
#include "blocks.h"

python_block block_gain_model[5];
orvel_model_ctx gain_model_ctx;
extern orvel_platform_model_ctx gain_model_pt_ctx;

static double realPar_0[] = {0.5};
static char *realParNames_0[] = {"Value"};
static double realPar_1[] = {4.0};
static char *realParNames_1[] = {"Gains"};
static double realPar_2[] = {1.0};
static char *realParNames_2[] = {"Value"};
static int nx_0[2] = {0, 0};
static int nx_1[2] = {0, 0};
static int nx_2[2] = {0, 0};
static int nx_3[2] = {0, 0};
static int nx_4[2] = {0, 0};
/* Each node is the single storage place of a signal: the writer's outptr and the reader's inptr
   hold its address, so values pass between blocks without a copy. */
static double Node_1 = 0.0, Node_2 = 0.0, Node_3 = 0.0, Node_4 = 0.0;
static void *outptr_0[] = {&Node_1};
static void *inptr_1[] = {&Node_1};
static void *outptr_1[] = {&Node_2};
static void *outptr_2[] = {&Node_3};
static void *inptr_3[] = {&Node_2, &Node_3};
static void *outptr_3[] = {&Node_4};
static void *inptr_4[] = {&Node_4};

/* Also resets str and ptrPar, so it must run before a block is named and before its FLAG_INIT
   call; run later, it would wipe both. */
static void set_block(int n, int nin, int nout, int *nx, void **u, void **y,
                      double *rp, int nrp, char **rpn)
{
  block_gain_model[n].nin = nin;
  block_gain_model[n].nout = nout;
  block_gain_model[n].nx = nx;
  block_gain_model[n].u = u;
  block_gain_model[n].y = y;
  block_gain_model[n].realPar = rp;
  block_gain_model[n].realParNum = nrp;
  block_gain_model[n].realParNames = rpn;
  block_gain_model[n].intPar = 0;
  block_gain_model[n].intParNum = 0;
  block_gain_model[n].intParNames = 0;
  block_gain_model[n].str = "";
  block_gain_model[n].ptrPar = 0;
}

double gain_model_get_tsamp(void) { return 0.001; }

void gain_model_init(void)
{
  set_block(0, 0, 1, nx_0, 0, outptr_0, realPar_0, 1, realParNames_0);
  set_block(1, 1, 1, nx_1, inptr_1, outptr_1, realPar_1, 1, realParNames_1);
  set_block(2, 0, 1, nx_2, 0, outptr_2, realPar_2, 1, realParNames_2);
  /* The sum has two inputs and no parameters, hence the null array with a count of 0. */
  set_block(3, 2, 1, nx_3, inptr_3, outptr_3, 0, 0, 0);
  set_block(4, 1, 0, nx_4, inptr_4, 0, 0, 0, 0);
  block_gain_model[4].str = "gain_model"; /* writes gain_model.csv */

  /* The records must be complete by now, since a block is handed only a flag and its record. */
  constant(FLAG_INIT, &block_gain_model[0]);
  mxmult(FLAG_INIT, &block_gain_model[1]);
  constant(FLAG_INIT, &block_gain_model[2]);
  addition(FLAG_INIT, &block_gain_model[3]);
  toFile(FLAG_INIT, &block_gain_model[4]);
}

void gain_model_isr(double t)
{
  (void)t;
  /* Calls follow the wiring, writers before readers: Node_1 gets 0.5, Node_2 0.5 * 4 = 2, Node_3 1
     and Node_4 2 + 1 = 3. Moved ahead of its writers, addition would sum the values of the period
     before. */
  constant(FLAG_OUTPUT, &block_gain_model[0]);
  mxmult(FLAG_OUTPUT, &block_gain_model[1]);
  constant(FLAG_OUTPUT, &block_gain_model[2]);
  addition(FLAG_OUTPUT, &block_gain_model[3]);
  toFile(FLAG_OUTPUT, &block_gain_model[4]);
}

void gain_model_end(void)
{
  /* Belongs after the last gain_model_isr call, as FLAG_END tells the blocks that no more output
     steps follow. */
  constant(FLAG_END, &block_gain_model[0]);
  mxmult(FLAG_END, &block_gain_model[1]);
  constant(FLAG_END, &block_gain_model[2]);
  addition(FLAG_END, &block_gain_model[3]);
  toFile(FLAG_END, &block_gain_model[4]);
}
