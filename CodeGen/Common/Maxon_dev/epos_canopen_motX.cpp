// Position set-point of an EPOS drive (object 0x2062), written at every step.
#include "blocks.h"
#include "can_block.hpp"

namespace {

using namespace orvel::canblk;
using namespace orvel::canopen;

void write_position(python_block* b, int32_t position) {
  Frame f = sdo(kDownload, kEposPositionSetpoint, 0);
  // The position takes four bytes from byte 4 on, the data field of the SDO frame, so it is not
  // cut to 16 bits.
  put32(f, 4, position);
  send(to_node(b->intPar[0]), f);
}

constexpr const char* kType = "epos_canopen_motX";

// The slots and ports init and the output step read; also answers FLAG_CHECK.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  return check_layout(b, kType, {0, 1, 1, 0});
}

ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (check(b)) open_bus(b);
}
void inout(python_block* b) { write_position(b, to_int(orvel::in(b, 0))); }
void end(python_block* b) {
  write_position(b, 0);
  canClose();
}

}  // namespace

extern "C" void epos_canopen_motX(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
