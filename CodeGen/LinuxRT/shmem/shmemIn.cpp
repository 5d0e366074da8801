// Copies a named shared-memory area to the outputs at every output step.
#include <unistd.h>

#include "block_params.hpp"
#include "blocks.h"
#include "block_io.hpp"
#include "pyblock.h"
#include "shmem_area.hpp"

namespace {

using orvel::out;

// The values of one step, read in one call.
double* staging(python_block* b) { return static_cast<double*>(b->ptrPar); }

constexpr const char* kType = "shmemIn";

ORVEL_INIT_ROUTINE bool check(python_block* b) {
  return orvel::shmem::check_block(b, kType, b->nout, "outputs");
}

ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
  b->intPar[0] = orvel::shmem::open_area(b->str, b->nout);
  if (b->intPar[0] < 0) return;
  for (int i = 0; i < b->nout; ++i) out(b, i) = 0.0;
  b->ptrPar = new double[static_cast<std::size_t>(b->nout)]();
}

// Outputs whose slot lies beyond the object's end keep their values.
void inout(python_block* b) {
  const std::size_t n = orvel::shmem::read_slots(b->intPar[0], staging(b), b->nout);
  for (std::size_t i = 0; i < n; ++i) out(b, static_cast<int>(i)) = staging(b)[i];
}

ORVEL_INIT_ROUTINE void end(python_block* b) {
  if (b->ptrPar == nullptr) return;  // init refused or failed: nothing open
  close(b->intPar[0]);
  delete[] staging(b);
  b->ptrPar = nullptr;
}

}  // namespace

extern "C" void shmemIn(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
