// Analog input of an EPOS drive (object 0x207C), in volts from millivolts.
#include "blocks.h"
#include "can_block.hpp"

namespace {

using namespace orvel::canblk;

using orvel::canopen::kEposAnalogInput;

constexpr const char* kType = "epos_canopen_aread";

// The slots and ports init and the output step read; also answers FLAG_CHECK.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  return check_layout(b, kType, {0, 1, 0, 1});
}

ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b) || !open_bus(b)) return;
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
  else if (flag == FLAG_CHECK) check(block);
}
