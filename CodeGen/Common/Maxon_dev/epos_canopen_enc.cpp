// Actual position of an EPOS drive (object 0x6064) as an angle.
#include "blocks.h"
#include "can_block.hpp"

namespace {

using namespace orvel::canblk;

using orvel::canopen::kPositionActual;

constexpr const char* kType = "epos_canopen_enc";

// The slots and ports init and the output step read; also answers FLAG_CHECK.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  return check_layout(b, kType, {1, 1, 0, 1});
}

ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b) || !open_bus(b)) return;
  register_object(b->intPar[0], kPositionActual, 0);
}

void inout(python_block* b) {
  // Byte 4 is 1 in this request, unlike the other uploads; the drive ignores it.
  const int32_t value = read_object(b->intPar[0], kPositionActual, 0, 0x01);
  orvel::out(b, 0) = (6.28318530718 / b->realPar[0]) * static_cast<double>(value);
}

void end(python_block*) { canClose(); }

}  // namespace

extern "C" void epos_canopen_enc(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
