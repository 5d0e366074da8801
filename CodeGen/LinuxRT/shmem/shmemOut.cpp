// Writes the inputs into a named shared-memory area at every output step.
#include <unistd.h>

#include "block_params.hpp"
#include "blocks.h"
#include "block_io.hpp"
#include "pyblock.h"
#include "shmem_area.hpp"

namespace {

using orvel::in;

// The values of one step, written in one call.
double* staging(python_block* b) { return static_cast<double*>(b->ptrPar); }

constexpr const char* kType = "shmemOut";

ORVEL_INIT_ROUTINE bool check(python_block* b) {
  return orvel::shmem::check_block(b, kType, b->nin, "inputs");
}

ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
  b->intPar[0] = orvel::shmem::open_area(b->str, b->nin);
  if (b->intPar[0] < 0) return;
  b->ptrPar = new double[static_cast<std::size_t>(b->nin)]();
}

void inout(python_block* b) {
  for (int i = 0; i < b->nin; ++i) staging(b)[i] = in(b, i);
  orvel::shmem::write_slots(b->intPar[0], staging(b), b->nin);
}

// The object stays: a reader keeps seeing the last values, also after this
// process has ended.
ORVEL_INIT_ROUTINE void end(python_block* b) {
  if (b->ptrPar == nullptr) return;  // init refused or failed: nothing open
  close(b->intPar[0]);
  delete[] staging(b);
  b->ptrPar = nullptr;
}

}  // namespace

extern "C" void shmemOut(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
