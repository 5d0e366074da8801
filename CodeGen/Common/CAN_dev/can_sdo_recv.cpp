// Reads one object of a node by SDO at every output step.
#include "blocks.h"
#include "can_block.hpp"

namespace {

using namespace orvel::canblk;

uint16_t index_of(python_block* b) { return static_cast<uint16_t>(b->intPar[1] & 0xFFFF); }
uint8_t subindex_of(python_block* b) { return static_cast<uint8_t>(b->intPar[2] & 0xFF); }

void init(python_block* b) {
  open_bus_or_exit(b);
  register_object(b->intPar[0], index_of(b), subindex_of(b));
}

void inout(python_block* b) {
  const int32_t value = read_object(b->intPar[0], index_of(b), subindex_of(b));
  orvel::out(b, 0) = static_cast<double>(value) * b->realPar[0];
}

// Leaves the bus open: the block never closes it.
void end(python_block*) {}

}  // namespace

extern "C" void can_sdo_recv(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
