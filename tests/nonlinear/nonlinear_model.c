/* A model module laid out as the generator writes one: a sine wave of
 * amplitude 2 and 10 periods per cycle drives every nonlinear block, all
 * recorded (nonlinear.csv). Period 0.0002 s. */
#include "hand_written_model.h"

/* Wires nine blocks through the shared Node array and runs them in table order for init, each
   period and the end. The sine writes Node[0], the seven nonlinear blocks read it and write
   Node[1] to Node[7], and the recorder reads all eight. The sine must therefore run first and the
   recorder last, or a row would mix values of two periods. */
void sine_wave(int flag, python_block *block);
void saturation(int flag, python_block *block);
void dead_zone(int flag, python_block *block);
void rate_limiter(int flag, python_block *block);
void relay(int flag, python_block *block);
void quantizer(int flag, python_block *block);
void backlash(int flag, python_block *block);
void friction(int flag, python_block *block);
void toFile(int flag, python_block *block);

/* Must match the highest index used in EACH_BLOCK and in the init function, here 8. */
#define NBLOCKS 9
python_block block_nonlinear_model[NBLOCKS];
orvel_model_ctx nonlinear_model_ctx;

static double Node[8];
/* The address of a static array element is a constant expression, so N(k) can initialize the
   static pointer tables below. */
#define N(k) ((void *)&Node[k])
static void *in_u[] = {N(0)};
static void *out_sine[] = {N(0)};
static void *out_sat[] = {N(1)};
static void *out_dz[] = {N(2)};
static void *out_rl[] = {N(3)};
static void *out_relay[] = {N(4)};
static void *out_q[] = {N(5)};
static void *out_bl[] = {N(6)};
static void *out_fr[] = {N(7)};
/* The order here sets the order of the recorded columns, which the test reads by position after
   the time. */
static void *in_rec[] = {N(0), N(1), N(2), N(3), N(4), N(5), N(6), N(7)};

/* Frequency 500 at a period of 0.0002 s advances 0.1 cycle per call, hence 10 periods per cycle. */
static double realPar_sine[] = {2, 500, 0, 0};
static double realPar_sat[] = {-1, 1};
static double realPar_dz[] = {-0.5, 0.5};
static double realPar_rl[] = {2500, -2500, 0};   /* 0.5 per period either way */
static double realPar_relay[] = {1, -1, 1, 0};
static int intPar_relay[] = {0};
static double realPar_q[] = {0.5};
static double realPar_bl[] = {1, 0};
static double realPar_fr[] = {0.1, 2};
static char str_none[] = "";
static char str_rec[] = "nonlinear";

double nonlinear_model_get_tsamp(void) { return 0.0002; }

/* Expects a local b pointing at the block table. It expands to several statements, so it cannot be
   the unbraced body of an if or a loop. */
#define EACH_BLOCK(FLAG)         \
  sine_wave(FLAG, &b[0]);        \
  saturation(FLAG, &b[1]);       \
  dead_zone(FLAG, &b[2]);        \
  rate_limiter(FLAG, &b[3]);     \
  relay(FLAG, &b[4]);            \
  quantizer(FLAG, &b[5]);        \
  backlash(FLAG, &b[6]);         \
  friction(FLAG, &b[7]);         \
  toFile(FLAG, &b[8])

void nonlinear_model_init(void)
{
  python_block *b = block_nonlinear_model;
  orvel_test_fill(&b[0], 0, 0, 1, out_sine, realPar_sine, 4, 0, 0, str_none);
  orvel_test_fill(&b[1], 1, in_u, 1, out_sat, realPar_sat, 2, 0, 0, str_none);
  orvel_test_fill(&b[2], 1, in_u, 1, out_dz, realPar_dz, 2, 0, 0, str_none);
  orvel_test_fill(&b[3], 1, in_u, 1, out_rl, realPar_rl, 3, 0, 0, str_none);
  orvel_test_fill(&b[4], 1, in_u, 1, out_relay, realPar_relay, 4, intPar_relay, 1, str_none);
  orvel_test_fill(&b[5], 1, in_u, 1, out_q, realPar_q, 1, 0, 0, str_none);
  orvel_test_fill(&b[6], 1, in_u, 1, out_bl, realPar_bl, 2, 0, 0, str_none);
  orvel_test_fill(&b[7], 1, in_u, 1, out_fr, realPar_fr, 2, 0, 0, str_none);
  orvel_test_fill(&b[8], 8, in_rec, 0, 0, 0, 0, 0, 0, str_rec);
  /* Every record is filled before the first block sees FLAG_INIT. */
  EACH_BLOCK(FLAG_INIT);
}

void nonlinear_model_isr(double t)
{
  python_block *b = block_nonlinear_model;
  (void)t;
  EACH_BLOCK(FLAG_OUTPUT);
}

void nonlinear_model_end(void)
{
  python_block *b = block_nonlinear_model;
  EACH_BLOCK(FLAG_END);
}
