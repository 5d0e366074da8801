// Target torque of a Faulhaber 5XXX drive in torque mode.
#include "blocks.h"
#include "can_block.hpp"

namespace {

using namespace orvel::canblk;
using namespace orvel::canopen;

constexpr Frame torque_mode = sdo(kSdoDownload1, kModesOfOperation, 0, kModeCyclicTorque);

// A 2-byte write: the drive takes bytes 4-5; the frame carries all 32 bits.
void write_torque(python_block* b, int32_t torque) {
  Frame write_value = sdo(kSdoDownload2, kTargetTorque, 0);
  put32(write_value, 4, torque);
  send(to_node(b->intPar[0]), write_value);
}

constexpr const char* kType = "FH_5XXX_setTQ";

// The slots and ports init and the output step read; also answers FLAG_CHECK.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  return check_layout(b, kType, {0, 1, 1, 0});
}

ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b) || !open_bus(b)) return;
  send(to_node(b->intPar[0]), torque_mode);
  pause_after_frame();
}

void inout(python_block* b) { write_torque(b, to_int(orvel::in(b, 0))); }

// The motor is left without torque, with time to take it before the bus goes.
void end(python_block* b) {
  write_torque(b, 0);
  pause_after_frame();
  canClose();
}

}  // namespace

extern "C" void FH_5XXX_setTQ(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
