// Reads one object by SDO with freely chosen request and answer COB-IDs.
#include "blocks.h"
#include "can_block.hpp"

namespace {

using namespace orvel::canblk;

uint16_t request_cob(python_block* b) { return static_cast<uint16_t>(b->intPar[0]); }
uint16_t answer_cob(python_block* b) { return static_cast<uint16_t>(b->intPar[3]); }
uint16_t index_of(python_block* b) { return static_cast<uint16_t>(b->intPar[1] & 0xFFFF); }
uint8_t subindex_of(python_block* b) { return static_cast<uint8_t>(b->intPar[2] & 0xFF); }

constexpr const char* kType = "can_gen_recv";

// The slots and ports init and the output step read; also answers FLAG_CHECK.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  return check_layout(b, kType, {1, 4, 0, 1});
}

ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b) || !open_bus(b)) return;
  registerMsg(answer_cob(b), index_of(b), subindex_of(b));
}

void inout(python_block* b) {
  const int32_t value = read_object_at(request_cob(b), answer_cob(b), index_of(b), subindex_of(b));
  orvel::out(b, 0) = static_cast<double>(value) * b->realPar[0];
}

// Leaves the bus open: the block never closes it.
void end(python_block*) {}

}  // namespace

extern "C" void can_gen_recv(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
