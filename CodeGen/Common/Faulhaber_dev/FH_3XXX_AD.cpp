// Analog input of a Faulhaber 3XXX drive (object 0x2313/1), raw.
#include "blocks.h"
#include "can_block.hpp"

namespace {

using namespace orvel::canblk;

constexpr Frame read_req = sdo(kUpload, 0x2313, 1);

void init(python_block* b) {
  open_bus_or_exit(b);
  registerMsg(cob(0x580, b->intPar[0]), 0x2313, 1);
}

void inout(python_block* b) {
  send(cob(0x600, b->intPar[0]), read_req);
  orvel::out(b, 0) = static_cast<double>(get2ByteValue(cob(0x580, b->intPar[0]), 0x2313, 1));
}

void end(python_block*) { canClose(); }

}  // namespace

extern "C" void FH_3XXX_AD(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
