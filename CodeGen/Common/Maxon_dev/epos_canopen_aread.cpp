// Analog input of an EPOS drive (object 0x207C), in volts from millivolts.
#include "blocks.h"
#include "can_block.hpp"

namespace {

using namespace orvel::canblk;

using orvel::canopen::kEposAnalogInput;

void init(python_block* b) {
  open_bus_or_exit(b);
  register_object(b->intPar[0], kEposAnalogInput, 0);
}

void inout(python_block* b) {
  const int32_t value = read_object(b->intPar[0], kEposAnalogInput, 0);
  orvel::out(b, 0) = 0.001 * static_cast<double>(value);
}

void end(python_block*) { canClose(); }

}  // namespace

extern "C" void epos_canopen_aread(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
