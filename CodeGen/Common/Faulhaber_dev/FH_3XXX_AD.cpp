// Analog input of a Faulhaber 3XXX drive (object 0x2313/1), raw.
#include "blocks.h"
#include "can_block.hpp"

namespace {

using namespace orvel::canblk;

using orvel::canopen::kFaulhaber3AnalogInput;

constexpr const char* kType = "FH_3XXX_AD";

// The slots and ports init and the output step read; also answers FLAG_CHECK.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  return check_layout(b, kType, {0, 1, 0, 1});
}

ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b) || !open_bus(b)) return;
  register_object(b->intPar[0], kFaulhaber3AnalogInput, 1);
}

void inout(python_block* b) {
  orvel::out(b, 0) = static_cast<double>(read_object16(b->intPar[0], kFaulhaber3AnalogInput, 1));
}

void end(python_block*) { canClose(); }

}  // namespace

extern "C" void FH_3XXX_AD(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
