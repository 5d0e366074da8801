// Current set-point of an EPOS drive (object 0x2030), written at every step.
#include "blocks.h"
#include "can_block.hpp"

namespace {

using namespace orvel::canblk;
using namespace orvel::canopen;

void write_current(python_block* b, int32_t current) {
  Frame f = sdo(kDownload, kEposCurrentSetpoint, 0);
  put16(f, 4, current);  // the object is 16 bits wide: the value is cut to them
  send(to_node(b->intPar[0]), f);
}

constexpr const char* kType = "epos_canopen_motI";

// The slots and ports init and the output step read; also answers FLAG_CHECK.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  return check_layout(b, kType, {0, 1, 1, 0});
}

ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (check(b)) open_bus(b);
}
void inout(python_block* b) { write_current(b, to_int(orvel::in(b, 0))); }
// The motor is left without current.
void end(python_block* b) {
  write_current(b, 0);
  canClose();
}

}  // namespace

extern "C" void epos_canopen_motI(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
