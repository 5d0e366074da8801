/* Filling a block record the way a generated model module does, for model
 * modules written by hand in tests (a C header: the modules are C). */
#ifndef ORVEL_TEST_HAND_WRITTEN_MODEL_H
#define ORVEL_TEST_HAND_WRITTEN_MODEL_H

#include "pyblock.h"

static int orvel_test_nx[2] = {0, 0};

static void orvel_test_fill(python_block *b, int nin, void **u, int nout, void **y,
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

#endif
