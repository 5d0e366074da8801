// Analog input k of a Faulhaber 5XXX drive (object 0x2314, subindex k + 7),
// in volts from millivolts.
#include "blocks.h"
#include "can_block.hpp"

namespace {

using namespace orvel::canblk;
using orvel::canopen::kFaulhaber5AnalogInput;

uint8_t subindex_of(python_block* b) { return static_cast<uint8_t>(b->intPar[1] + 7); }

constexpr const char* kType = "FH_5XXX_AD";

// The slots and ports init and the output step read; also answers FLAG_CHECK.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  return check_layout(b, kType, {0, 2, 0, 1});
}

ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b) || !open_bus(b)) return;
  register_object(b->intPar[0], kFaulhaber5AnalogInput, subindex_of(b));
}

void inout(python_block* b) {
  const int16_t value = read_object16(b->intPar[0], kFaulhaber5AnalogInput, subindex_of(b));
  orvel::out(b, 0) = 0.001 * static_cast<double>(value);
}

void end(python_block*) { canClose(); }

}  // namespace

extern "C" void FH_5XXX_AD(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
