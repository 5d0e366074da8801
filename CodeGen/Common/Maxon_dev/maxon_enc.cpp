// Position of a Maxon drive through its own command frames, as an angle. The
// drive's answer is not an SDO answer: the library keeps it under
// (COB-ID, 0, 0).
#include "blocks.h"
#include "can_block.hpp"

namespace {

using namespace orvel::canblk;

constexpr Frame kStart = {0x00, 0x05, 0x01, 0, 0, 0, 0, 0};
constexpr Frame kRequest = {0x00, 0x14, 0x88, 0, 0x01, 0, 0, 0};

constexpr const char* kType = "maxon_enc";

// The slots and ports init and the output step read; also answers FLAG_CHECK.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  return check_layout(b, kType, {1, 1, 0, 1});
}

ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b) || !open_bus(b)) return;
  registerMsg(from_node(b->intPar[0]), 0, 0);
  send(to_node(b->intPar[0]), kStart);
}

void inout(python_block* b) {
  send(to_node(b->intPar[0]), kRequest);
  const int value = getValue(from_node(b->intPar[0]), 0, 0);
  orvel::out(b, 0) = (6.28318530718 / b->realPar[0]) * static_cast<double>(value);
}

void end(python_block*) { canClose(); }

}  // namespace

extern "C" void maxon_enc(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
