// Writes the inputs into a named shared-memory area at every output step.
#include <unistd.h>

#include "blocks.h"
#include "block_io.hpp"
#include "pyblock.h"
#include "shmem_area.hpp"

namespace {

using orvel::in;

// The values of one step, written in one call.
double* staging(python_block* b) { return static_cast<double*>(b->ptrPar); }

void init(python_block* b) {
  b->intPar[0] = orvel::shmem::open_area_or_exit(b->str, b->nin);
  b->ptrPar = new double[static_cast<std::size_t>(b->nin)]();
}

void inout(python_block* b) {
  for (int i = 0; i < b->nin; ++i) staging(b)[i] = in(b, i);
  orvel::shmem::write_slots(b->intPar[0], staging(b), b->nin);
}

// The object stays: a reader keeps seeing the last values, also after this
// process has ended.
void end(python_block* b) {
  close(b->intPar[0]);
  delete[] staging(b);
  b->ptrPar = nullptr;
}

}  // namespace

extern "C" void shmemOut(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
