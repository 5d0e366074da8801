/* Filling a block record the way a generated model module does, for model
 * modules written by hand in tests (a C header: the modules are C). */
#ifndef ORVEL_TEST_HAND_WRITTEN_MODEL_H
#define ORVEL_TEST_HAND_WRITTEN_MODEL_H

#include "orvel_host.h"
#include "pyblock.h"

static int orvel_test_nx[2] = {0, 0};

static inline void orvel_test_fill(python_block *b, int nin, void **u, int nout, void **y,
                            double *real_par, int real_count, int *int_par, int int_count,
                            char *str)
{
  b->nin = nin;
  b->nout = nout;
  b->dimIn = 0;
  b->dimOut = 0;
  b->nx = orvel_test_nx;
  b->u = nin > 0 ? u : 0;
  b->y = nout > 0 ? y : 0;
  b->realPar = real_count > 0 ? real_par : 0;
  b->realParNum = real_count;
  b->intPar = int_count > 0 ? int_par : 0;
  b->intParNum = int_count;
  b->str = str;
  b->ptrPar = 0;
  b->realParNames = 0;
  b->intParNames = 0;
}

/* The init pass as a generated module runs it: in table order, ending
 * after a block whose init requested a stop. Returns the number of blocks
 * whose init completed, which is what the end pass ends. */
static inline int orvel_test_init_pass(void (*const *dispatch)(int, python_block *),
                                python_block *blocks, int n)
{
  int completed;

  for (completed = 0; completed < n; completed++) {
    dispatch[completed](FLAG_INIT, &blocks[completed]);
    if (orvel_host_stop_published()) break;
  }
  return completed;
}

/* The end pass over the blocks whose init completed, last first. */
static inline void orvel_test_end_pass(void (*const *dispatch)(int, python_block *),
                                python_block *blocks, int completed)
{
  while (completed-- > 0) dispatch[completed](FLAG_END, &blocks[completed]);
}

#endif
