// Encoder: the board's count divided by the counts per output unit intPar[1].
// Each step asks the board for a new reading and puts out the one stored
// so far: the answer arrives on the reader thread and shows at a later step.
#include "blocks.h"
#include "ar2ino_link.hpp"
#include "block_io.hpp"

namespace {

using namespace orvel::ar2ino;

// The slots, ports and pin init and the output step use; also answers
// FLAG_CHECK.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  return check_io_block(b, "ar2inoENC", {0, 3, 0, 1});
}

ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
  if (b->intPar[2] != 0) send_pin_mode("ar2inoENC", b->intPar[0], kModeEncoder, PinRole::kEncoder);
  else note_role(b->intPar[0], PinRole::kEncoder);
}
void inout(python_block* b) {
  const int pin = b->intPar[0];
  send_request("ar2inoENC", kRequestEncoder, pin, 0);
  orvel::out(b, 0) = static_cast<double>(pins[pin].load()) / static_cast<double>(b->intPar[1]);
}
void end(python_block*) {}

}  // namespace

extern "C" void ar2inoENC(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
