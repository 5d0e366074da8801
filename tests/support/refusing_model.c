/* A one-block model module whose block must refuse its parameters at init:
 * the program must end there with the block's message and status 1, before
 * any period, and without ending the block that refused. The block and its record are chosen by REFUSAL:
 *   1  pulse_generator, width 5 above period 4
 *   2  sum, sign list "+-" for three inputs
 *   3  saturation, lower 2 above upper 1
 *   4  discrete_tf, denominator a = [0, 1] (a0 is 0)
 * The entry points take the program's name (ORVEL_MODEL). */
#include <stdio.h>

#include "hand_written_model.h"

#define ORVEL_PASTE2(a, b) a##b
#define ORVEL_PASTE(a, b) ORVEL_PASTE2(a, b)
#define ENTRY(suffix) ORVEL_PASTE(ORVEL_MODEL, suffix)

static python_block block_refusing[1];
orvel_model_ctx ENTRY(_ctx);

static double Node[3];
static void *outptr[1] = {&Node[2]};

#if REFUSAL == 1
void pulse_generator(int flag, python_block *block);
#define BLOCK pulse_generator
static char str_none[] = "";
static double realPar[] = {1};
static int intPar[] = {4, 5, 0};
#define FILL orvel_test_fill(&block_refusing[0], 0, 0, 1, outptr, realPar, 1, intPar, 3, str_none)
#elif REFUSAL == 2
void sum(int flag, python_block *block);
#define BLOCK sum
static void *inptr[3] = {&Node[0], &Node[1], &Node[2]};
static char signs[] = "+-";
#define FILL orvel_test_fill(&block_refusing[0], 3, inptr, 1, outptr, 0, 0, 0, 0, signs)
#elif REFUSAL == 3
void saturation(int flag, python_block *block);
#define BLOCK saturation
static char str_none[] = "";
static void *inptr[1] = {&Node[0]};
static double realPar[] = {2, 1};
#define FILL orvel_test_fill(&block_refusing[0], 1, inptr, 1, outptr, realPar, 2, 0, 0, str_none)
#elif REFUSAL == 4
void discrete_tf(int flag, python_block *block);
#define BLOCK discrete_tf
static char str_none[] = "";
static void *inptr[1] = {&Node[0]};
static double realPar[] = {1, 0, 1}; /* b = [1], a = [0, 1] */
static int intPar[] = {1, 2};        /* nb, na */
#define FILL orvel_test_fill(&block_refusing[0], 1, inptr, 1, outptr, realPar, 3, intPar, 2, str_none)
#else
#error "REFUSAL must name a case"
#endif

double ENTRY(_get_tsamp)(void) { return 0.0002; }

static void (*const dispatch[1])(int, python_block *) = {BLOCK};
static int completed;

void ENTRY(_init)(void)
{
  FILL;
  completed = orvel_test_init_pass(dispatch, block_refusing, 1);
}

void ENTRY(_isr)(double t)
{
  (void)t;
  printf("period\n"); /* must never be seen */
  BLOCK(FLAG_OUTPUT, &block_refusing[0]);
}

void ENTRY(_end)(void)
{
  if (completed > 0) printf("end\n"); /* must never be seen: the block refused */
  orvel_test_end_pass(dispatch, block_refusing, completed);
}
