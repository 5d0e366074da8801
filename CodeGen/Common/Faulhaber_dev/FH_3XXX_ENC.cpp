// Actual position of a Faulhaber 3XXX drive (object 0x6064) in output units.
#include "blocks.h"
#include "can_block.hpp"

namespace {

using namespace orvel::canblk;

constexpr Frame read_req = sdo(kUpload, 0x6064, 0);

void init(python_block* b) {
  open_bus_or_exit(b);
  registerMsg(cob(0x580, b->intPar[0]), 0x6064, 0);
}

void inout(python_block* b) {
  send(cob(0x600, b->intPar[0]), read_req);
  const int value = getValue(cob(0x580, b->intPar[0]), 0x6064, 0);
  orvel::out(b, 0) = static_cast<double>(value) / b->realPar[0];
}

void end(python_block*) { canClose(); }

}  // namespace

extern "C" void FH_3XXX_ENC(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
