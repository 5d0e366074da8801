/* A model module laid out as a code generator writes one, for running the
 * Arduino blocks against the emulator program: an analog input on pin 14
 * drives a PWM output on pin 9, and a watcher prints "reached" once the
 * input has reached full scale. AR2INO_LINK names the device. */
#include <stdio.h>

#include "blocks.h"
#include "pyblock.h"

/* Four blocks form a chain of setup, analog input, PWM output and watcher, and the value passes
   between them through the shared variable Node_1. Init fills the four descriptors and then calls
   each block with FLAG_INIT, the isr function runs one step with FLAG_OUTPUT, and end passes
   FLAG_END, always in the same block order. Init has to come first, because the isr and end
   functions use the pointers it stores. */
python_block block_ar2ino_loop_model[4];
orvel_model_ctx ar2ino_loop_model_ctx;
extern orvel_platform_model_ctx ar2ino_loop_model_pt_ctx;

static int intPar_0[] = {115200};
static char *intParNames_0[] = {"baud"};
static int intPar_1[] = {14};
static double realPar_1[] = {0.0, 1.0};
static int intPar_2[] = {9};
static double realPar_2[] = {0.0, 1.0};
static int nx_0[2] = {0, 0};
static int nx_1[2] = {0, 0};
static int nx_2[2] = {0, 0};
static int nx_3[2] = {0, 0};
static double Node_1 = 0.0;
static void *outptr_1[] = {&Node_1};
static void *inptr_2[] = {&Node_1};
static void *inptr_3[] = {&Node_1};
static char str_0[] = AR2INO_LINK;

static void reached(int flag, python_block *block)
{
  /* Static, so it outlives the step: the input stays at full scale for many steps, yet the line is
     printed once. */
  static int told = 0;
  if (flag == FLAG_OUTPUT && !told && *(double *)block->u[0] >= 1.0) {
    told = 1;
    puts("reached");
    /* On a pipe stdout is fully buffered, so without the flush a reader waiting for the line would
       not see it while the model keeps running. */
    fflush(stdout);
  }
}

static void fill(python_block *b, int nin, int nout, int *nx, void **u, void **y, double *realPar,
                 int *intPar, char *str)
{
  b->nin = nin;
  b->nout = nout;
  b->nx = nx;
  b->u = u;
  b->y = y;
  b->realPar = realPar;
  b->realParNum = realPar ? 2 : 0;
  b->intPar = intPar;
  b->intParNum = 1;
  b->str = str;
  b->ptrPar = 0;
}

double ar2ino_loop_model_get_tsamp(void) { return 0.0002; }

void ar2ino_loop_model_init(void)
{
  fill(&block_ar2ino_loop_model[0], 0, 0, nx_0, 0, 0, 0, intPar_0, str_0);
  /* Set after fill, which leaves this field alone; in the other three descriptors it stays null
     from static initialisation. */
  block_ar2ino_loop_model[0].intParNames = intParNames_0;
  fill(&block_ar2ino_loop_model[1], 0, 1, nx_1, 0, outptr_1, realPar_1, intPar_1, "");
  fill(&block_ar2ino_loop_model[2], 1, 0, nx_2, inptr_2, 0, realPar_2, intPar_2, "");
  fill(&block_ar2ino_loop_model[3], 1, 0, nx_3, inptr_3, 0, 0, 0, "");

  ar2inoSetup(FLAG_INIT, &block_ar2ino_loop_model[0]);
  ar2inoAI(FLAG_INIT, &block_ar2ino_loop_model[1]);
  ar2inoPWM(FLAG_INIT, &block_ar2ino_loop_model[2]);
  reached(FLAG_INIT, &block_ar2ino_loop_model[3]);
}

void ar2ino_loop_model_isr(double t)
{
  (void)t;
  ar2inoSetup(FLAG_OUTPUT, &block_ar2ino_loop_model[0]);
  /* Runs before the two readers of Node_1, so that they act on this step's reading and not on the
     previous one. */
  ar2inoAI(FLAG_OUTPUT, &block_ar2ino_loop_model[1]);
  ar2inoPWM(FLAG_OUTPUT, &block_ar2ino_loop_model[2]);
  reached(FLAG_OUTPUT, &block_ar2ino_loop_model[3]);
}

void ar2ino_loop_model_end(void)
{
  ar2inoSetup(FLAG_END, &block_ar2ino_loop_model[0]);
  ar2inoAI(FLAG_END, &block_ar2ino_loop_model[1]);
  ar2inoPWM(FLAG_END, &block_ar2ino_loop_model[2]);
  reached(FLAG_END, &block_ar2ino_loop_model[3]);
}
