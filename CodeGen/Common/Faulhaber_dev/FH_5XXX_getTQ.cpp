// Actual torque of a Faulhaber 5XXX drive (object 0x6077), raw.
#include "blocks.h"
#include "can_block.hpp"

namespace {

using namespace orvel::canblk;

using orvel::canopen::kTorqueActual;

// Opening comes first, then the registration of the same object that inout reads on each output
// call.
void init(python_block* b) {
  open_bus_or_exit(b);
  register_object(b->intPar[0], kTorqueActual, 0);
}

// The node is taken from intPar[0] again, so it must keep its init value.
void inout(python_block* b) {
  orvel::out(b, 0) = static_cast<double>(read_object(b->intPar[0], kTorqueActual, 0));
}

void end(python_block*) { canClose(); }

}  // namespace

extern "C" void FH_5XXX_getTQ(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
