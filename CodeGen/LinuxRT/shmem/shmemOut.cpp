// Writes the inputs into a named shared-memory area at every output step.
#include <unistd.h>

#include "blocks.h"
#include "block_io.hpp"
#include "pyblock.h"
#include "shmem_area.hpp"

namespace {

using orvel::in;

double* area(python_block* b) { return static_cast<double*>(b->ptrPar); }

void init(python_block* b) {
  int fd = -1;
  double* slots = orvel::shmem::open_area_or_exit(b->str, b->nin, &fd);
  b->intPar[0] = fd;
  b->ptrPar = slots;
}

void inout(python_block* b) {
  const std::size_t n = orvel::shmem::slots_inside(b->intPar[0], b->nin);
  for (std::size_t i = 0; i < n; ++i) orvel::shmem::store(&area(b)[i], in(b, static_cast<int>(i)));
}

// The object and the mapping stay: a reader keeps seeing the last values,
// also after this process has ended.
void end(python_block* b) { close(b->intPar[0]); }

}  // namespace

extern "C" void shmemOut(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
