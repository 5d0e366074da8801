// Writes one object of a node by SDO at every output step.
#include "blocks.h"
#include "can_block.hpp"

namespace {

using namespace orvel::canblk;

Frame download(python_block* b, int32_t value) {
  Frame f = sdo(kDownload, static_cast<uint16_t>(b->intPar[1] & 0xFFFF),
                static_cast<uint8_t>(b->intPar[2] & 0xFF));
  put32(f, 4, value);
  return f;
}

void inout(python_block* b) {
  const double u = orvel::in(b, 0);
  const int32_t value = b->intPar[4] != 0 ? to_int(u) : b->intPar[3];
  send(to_node(b->intPar[0]), download(b, value));
  if (b->nout == 1) orvel::out(b, 0) = u;
}

constexpr const char* kType = "can_sdo_send";

// The slots and ports init and the output step read; also answers FLAG_CHECK.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  return check_layout(b, kType, {0, 5, 1, 0});  // the output is optional
}

ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (check(b)) open_bus(b);
}

// The object is left at 0 when the model stops.
void end(python_block* b) {
  send(to_node(b->intPar[0]), download(b, 0));
  if (b->nout == 1) orvel::out(b, 0) = 0.0;
  canClose();
}

}  // namespace

extern "C" void can_sdo_send(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
