// Analog input of a Faulhaber 3XXX drive (object 0x2313/1), raw.
#include "blocks.h"
#include "can_block.hpp"

namespace {

using namespace orvel::canblk;

using orvel::canopen::kFaulhaber3AnalogInput;

// The bus is opened before the object is registered; the node, index and subindex given here must
// match those inout reads.
void init(python_block* b) {
  open_bus_or_exit(b);
  register_object(b->intPar[0], kFaulhaber3AnalogInput, 1);
}

void inout(python_block* b) {
  orvel::out(b, 0) = static_cast<double>(read_object16(b->intPar[0], kFaulhaber3AnalogInput, 1));
}

void end(python_block*) { canClose(); }

}  // namespace

// Output, end and init are the flags handled; any other value does nothing.
extern "C" void FH_3XXX_AD(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
