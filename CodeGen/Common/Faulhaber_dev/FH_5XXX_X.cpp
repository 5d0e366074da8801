// Target position of a Faulhaber 5XXX drive in profile position mode.
#include "blocks.h"
#include "can_block.hpp"

namespace {

using namespace orvel::canblk;
using namespace orvel::canopen;

constexpr Frame pos_mode = sdo(kSdoDownload1, kModesOfOperation, 0, kModeProfilePosition);
// Controlword 0x000F then 0x003F: the rising "new set-point" bit with
// "change at once" makes the drive take each target as it comes.
constexpr Frame write_init = sdo(kSdoDownload2, kControlword, 0, kCwEnableOperation);
constexpr Frame write_exec = sdo(kSdoDownload2, kControlword, 0, 0x3F);

constexpr const char* kType = "FH_5XXX_X";

// The slots and ports init and the output step read; also answers FLAG_CHECK.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  return check_layout(b, kType, {0, 1, 1, 0});
}

ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b) || !open_bus(b)) return;
  send(to_node(b->intPar[0]), pos_mode);
  pause_after_frame();
}

void inout(python_block* b) {
  const uint16_t to_drive = to_node(b->intPar[0]);
  Frame write_value = sdo(kSdoDownload4, kTargetPosition, 0);
  put32(write_value, 4, to_int(orvel::in(b, 0)));
  send(to_drive, write_value);
  send(to_drive, write_init);
  send(to_drive, write_exec);
}

void end(python_block*) { canClose(); }

}  // namespace

extern "C" void FH_5XXX_X(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
