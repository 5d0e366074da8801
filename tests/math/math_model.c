/* A model module laid out as the generator writes one: a counter c = 1, 2,
 * ... drives every math block, all recorded (math.csv). Period 0.0002 s. */
#include "hand_written_model.h"

void counter(int flag, python_block *block);
void gain(int flag, python_block *block);
void sum(int flag, python_block *block);
void product(int flag, python_block *block);
void abs_value(int flag, python_block *block);
void sign(int flag, python_block *block);
void minmax(int flag, python_block *block);
void math_function(int flag, python_block *block);
void trig_function(int flag, python_block *block);
void polynomial(int flag, python_block *block);
void toFile(int flag, python_block *block);

/* Must agree with the records filled in math_model_init and the calls in EACH_BLOCK, which use
   indexes 0 to 11. */
#define NBLOCKS 12
python_block block_math_model[NBLOCKS];
orvel_model_ctx math_model_ctx;

/* One entry per signal. Blocks are wired by address: an output list and an input list that both
   hold N(k) share signal k. The storage is static, so the pointers in the records stay valid
   between passes. */
static double Node[12];
#define N(k) ((void *)&Node[k])
static void *out_counter[] = {N(0)};
static void *out_matrix[] = {N(1), N(2)};           /* 2c, -c */
static void *in_matrix[] = {N(0)};
static void *in_sum[] = {N(1), N(2), N(0)};         /* 2c - (-c) + c = 4c */
static void *out_sum[] = {N(3)};
static void *in_product[] = {N(3), N(0)};           /* 4c / c = 4 */
static void *out_product[] = {N(4)};
static void *in_abs[] = {N(2)};
static void *out_abs[] = {N(5)};
static void *in_sign[] = {N(2)};
static void *out_sign[] = {N(6)};
static void *in_max[] = {N(1), N(2), N(3)};         /* 4c */
static void *out_max[] = {N(7)};
static void *in_sqrt[] = {N(3)};                    /* 2 sqrt(c) */
static void *out_sqrt[] = {N(8)};
static void *in_atan2[] = {N(2), N(1)};             /* atan2(-c, 2c) */
static void *out_atan2[] = {N(9)};
static void *in_poly[] = {N(0)};                    /* c^2 - 1 */
static void *out_poly[] = {N(10)};
static void *in_half[] = {N(3)};                    /* 0.5 * 4c */
static void *out_half[] = {N(11)};
static void *in_rec[] = {N(0), N(1), N(2), N(3), N(4), N(5), N(6), N(7), N(8), N(9), N(10), N(11)};

static int intPar_counter[] = {100, 1};
/* With 2 rows and 1 column, the counter c becomes the two signals 2c and -c. */
static double realPar_matrix[] = {2, -1};
static int intPar_matrix[] = {2, 1};
/* Coefficients run from the highest power down: 1, 0, -1 is c^2 - 1. */
static double realPar_poly[] = {1, 0, -1};
static double realPar_half[] = {0.5};
/* Two zeros select the scalar layout of the gain block. */
static int intPar_half[] = {0, 0};
static char str_none[] = "";
/* One sign per input, in input order; the minus turns -c into +c. */
static char str_signs[] = "+-+";
/* The first input multiplies and the second divides. The counter starts at 1, so the divisor is
   not zero in the first period. */
static char str_ops[] = "*/";
static char str_max[] = "max";
static char str_sqrt[] = "sqrt";
static char str_atan2[] = "atan2";
static char str_rec[] = "math";

double math_model_get_tsamp(void) { return 0.0002; }

/* The order matters: a block comes after those that write its inputs, so one pass carries c
   through to the recorder, which reads all twelve signals and comes last. The macro needs a local
   b, and leaves the final semicolon to its user. It expands to several statements, so it must not
   be the body of an if without braces. */
#define EACH_BLOCK(FLAG)                  \
  counter(FLAG, &b[0]);                   \
  gain(FLAG, &b[1]);                      \
  sum(FLAG, &b[2]);                       \
  product(FLAG, &b[3]);                   \
  abs_value(FLAG, &b[4]);                 \
  sign(FLAG, &b[5]);                      \
  minmax(FLAG, &b[6]);                    \
  math_function(FLAG, &b[7]);             \
  trig_function(FLAG, &b[8]);             \
  polynomial(FLAG, &b[9]);                \
  gain(FLAG, &b[10]);                     \
  toFile(FLAG, &b[11])

void math_model_init(void)
{
  python_block *b = block_math_model;
  /* Arguments after the record: input count and list, output count and list, real parameters and
     count, integer parameters and count, then the string. */
  orvel_test_fill(&b[0], 0, 0, 1, out_counter, 0, 0, intPar_counter, 2, str_none);
  orvel_test_fill(&b[1], 1, in_matrix, 2, out_matrix, realPar_matrix, 2, intPar_matrix, 2, str_none);
  orvel_test_fill(&b[2], 3, in_sum, 1, out_sum, 0, 0, 0, 0, str_signs);
  orvel_test_fill(&b[3], 2, in_product, 1, out_product, 0, 0, 0, 0, str_ops);
  orvel_test_fill(&b[4], 1, in_abs, 1, out_abs, 0, 0, 0, 0, str_none);
  orvel_test_fill(&b[5], 1, in_sign, 1, out_sign, 0, 0, 0, 0, str_none);
  orvel_test_fill(&b[6], 3, in_max, 1, out_max, 0, 0, 0, 0, str_max);
  orvel_test_fill(&b[7], 1, in_sqrt, 1, out_sqrt, 0, 0, 0, 0, str_sqrt);
  orvel_test_fill(&b[8], 2, in_atan2, 1, out_atan2, 0, 0, 0, 0, str_atan2);
  orvel_test_fill(&b[9], 1, in_poly, 1, out_poly, realPar_poly, 3, 0, 0, str_none);
  orvel_test_fill(&b[10], 1, in_half, 1, out_half, realPar_half, 1, intPar_half, 2, str_none);
  orvel_test_fill(&b[11], 12, in_rec, 0, 0, 0, 0, 0, 0, str_rec);
  /* Runs after all records are filled, since a block reads its record as soon as it is called. */
  EACH_BLOCK(FLAG_INIT);
}

/* One period. For c = 3 it gives 2c = 6, -c = -3, sum 12, quotient 4, maximum 12 and polynomial 8.
   The time t is not needed, as the counter supplies the changing value. */
void math_model_isr(double t)
{
  python_block *b = block_math_model;
  (void)t;
  EACH_BLOCK(FLAG_OUTPUT);
}

void math_model_end(void)
{
  python_block *b = block_math_model;
  EACH_BLOCK(FLAG_END);
}
