// Copies a named shared-memory area to the outputs at every output step.
#include <unistd.h>

#include "blocks.h"
#include "block_io.hpp"
#include "pyblock.h"
#include "shmem_area.hpp"

namespace {

using orvel::out;

const double* area(python_block* b) { return static_cast<const double*>(b->ptrPar); }

void init(python_block* b) {
  int fd = -1;
  double* slots = orvel::shmem::open_area_or_exit(b->str, b->nout, &fd);
  for (int i = 0; i < b->nout; ++i) out(b, i) = 0.0;
  b->intPar[0] = fd;
  b->ptrPar = slots;
}

// Outputs whose slot lies beyond the object's end keep their values.
void inout(python_block* b) {
  const std::size_t n = orvel::shmem::slots_inside(b->intPar[0], b->nout);
  for (std::size_t i = 0; i < n; ++i) out(b, static_cast<int>(i)) = orvel::shmem::load(&area(b)[i]);
}

// The mapping stays until the process ends; only the descriptor is closed.
void end(python_block* b) { close(b->intPar[0]); }

}  // namespace

extern "C" void shmemIn(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
