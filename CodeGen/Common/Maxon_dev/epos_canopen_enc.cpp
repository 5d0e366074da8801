// Actual position of an EPOS drive (object 0x6064) as an angle.
#include "blocks.h"
#include "can_block.hpp"

namespace {

using namespace orvel::canblk;

// Byte 4 is 1 in this request, unlike the other uploads; the drive ignores it.
constexpr Frame kRequest = sdo(kUpload, 0x6064, 0, 0x01);

void init(python_block* b) {
  open_bus_or_exit(b);
  registerMsg(cob(0x580, b->intPar[0]), 0x6064, 0);
}

void inout(python_block* b) {
  send(cob(0x600, b->intPar[0]), kRequest);
  const int value = getValue(cob(0x580, b->intPar[0]), 0x6064, 0);
  orvel::out(b, 0) = (6.28318530718 / b->realPar[0]) * static_cast<double>(value);
}

void end(python_block*) { canClose(); }

}  // namespace

extern "C" void epos_canopen_enc(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
