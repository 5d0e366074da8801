/* A model module laid out as the generator writes one: every source block
 * feeding one recorder (sources.csv). Sampling period 0.0002 s. */
#include "hand_written_model.h"

void step(int flag, python_block *block);
void sine_wave(int flag, python_block *block);
void pulse_generator(int flag, python_block *block);
void ramp(int flag, python_block *block);
void model_clock(int flag, python_block *block);
void counter(int flag, python_block *block);
void toFile(int flag, python_block *block);

#define NBLOCKS 7
python_block block_sources_model[NBLOCKS];
orvel_model_ctx sources_model_ctx;

/* Source i writes Node[i] through outptr[i], and inptr_rec gives the recorder the same six
   addresses, so the order here is also the column order of the recording. */
static double Node[6];
static void *outptr[6] = {&Node[0], &Node[1], &Node[2], &Node[3], &Node[4], &Node[5]};
static void *inptr_rec[6] = {&Node[0], &Node[1], &Node[2], &Node[3], &Node[4], &Node[5]};

/* At 0.0002 s per period the step time falls on period 5: periods 0 to 4 give -1, later ones 2. */
static double realPar_step[] = {0.001, -1, 2};        /* time, initial, final */
static double realPar_sine[] = {1, 1250, 0, 0.5};     /* 4 periods per cycle */
static double realPar_pulse[] = {3};
/* Periods 0 and 1 are the delay; the output is then 3 in period 2, 0 in periods 3 to 5, and 3
   again in period 6. */
static int intPar_pulse[] = {4, 1, 2};                /* period, width, delay */
/* At period 5, for instance, the ramp gives 1 + 10 * (0.001 - 0.0004) = 1.006. */
static double realPar_ramp[] = {10, 0.0004, 1};       /* slope, start, initial */
/* The count runs 1, 2, 0, 1 and so on: the upper value is itself reached before the wrap to 0. */
static int intPar_counter[] = {2, 1};                 /* upper, initial */
static char str_none[] = "";
static char str_rec[] = "sources";

double sources_model_get_tsamp(void) { return 0.0002; }

void sources_model_init(void)
{
  python_block *b = block_sources_model;
  /* Every record is filled before the first init pass, because the dispatchers take their
     parameters and signal pointers from it. */
  orvel_test_fill(&b[0], 0, 0, 1, &outptr[0], realPar_step, 3, 0, 0, str_none);
  orvel_test_fill(&b[1], 0, 0, 1, &outptr[1], realPar_sine, 4, 0, 0, str_none);
  orvel_test_fill(&b[2], 0, 0, 1, &outptr[2], realPar_pulse, 1, intPar_pulse, 3, str_none);
  orvel_test_fill(&b[3], 0, 0, 1, &outptr[3], realPar_ramp, 3, 0, 0, str_none);
  orvel_test_fill(&b[4], 0, 0, 1, &outptr[4], 0, 0, 0, 0, str_none);
  orvel_test_fill(&b[5], 0, 0, 1, &outptr[5], 0, 0, intPar_counter, 2, str_none);
  orvel_test_fill(&b[6], 6, inptr_rec, 0, 0, 0, 0, 0, 0, str_rec);
  step(FLAG_INIT, &b[0]);
  sine_wave(FLAG_INIT, &b[1]);
  pulse_generator(FLAG_INIT, &b[2]);
  ramp(FLAG_INIT, &b[3]);
  model_clock(FLAG_INIT, &b[4]);
  counter(FLAG_INIT, &b[5]);
  toFile(FLAG_INIT, &b[6]);
}

void sources_model_isr(double t)
{
  python_block *b = block_sources_model;
  (void)t;
  /* The sources run before the recorder so that its row holds the values of this period; the other
     way round it would record those of the period before. */
  step(FLAG_OUTPUT, &b[0]);
  sine_wave(FLAG_OUTPUT, &b[1]);
  pulse_generator(FLAG_OUTPUT, &b[2]);
  ramp(FLAG_OUTPUT, &b[3]);
  model_clock(FLAG_OUTPUT, &b[4]);
  counter(FLAG_OUTPUT, &b[5]);
  toFile(FLAG_OUTPUT, &b[6]);
}

void sources_model_end(void)
{
  python_block *b = block_sources_model;
  step(FLAG_END, &b[0]);
  sine_wave(FLAG_END, &b[1]);
  pulse_generator(FLAG_END, &b[2]);
  ramp(FLAG_END, &b[3]);
  model_clock(FLAG_END, &b[4]);
  counter(FLAG_END, &b[5]);
  toFile(FLAG_END, &b[6]);
}
