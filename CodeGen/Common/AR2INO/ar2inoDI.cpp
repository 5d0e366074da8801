// Digital input: the level read on the pin.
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
  return check_io_block(b, "ar2inoDI", {0, 1, 0, 1});
}

ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
  send_pin_mode("ar2inoDI", b->intPar[0], kModeInput, PinRole::kDigitalInput);
}
void inout(python_block* b) {
  const int pin = b->intPar[0];
  send_request("ar2inoDI", kRequestDigital, pin, 0);
  orvel::out(b, 0) = static_cast<double>(pins[pin].load());
}
void end(python_block*) {}

}  // namespace

extern "C" void ar2inoDI(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
