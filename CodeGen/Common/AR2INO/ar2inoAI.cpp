// Analog input: the reading 0 ... 1023 mapped onto [realPar[0], realPar[1]].
// Each step asks the board for a new reading and puts out the one stored
// so far: the answer arrives on the reader thread and shows at a later step.
#include "blocks.h"
#include "ar2ino_link.hpp"
#include "block_io.hpp"
#include "commonFun.h"

namespace {

using namespace orvel::ar2ino;

// The slots, ports and pin init and the output step use; also answers
// FLAG_CHECK.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  return check_io_block(b, "ar2inoAI", {2, 1, 0, 1});
}

ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
  send_pin_mode("ar2inoAI", b->intPar[0], kModeInput, PinRole::kAnalogInput);
}
void inout(python_block* b) {
  const int pin = b->intPar[0];
  send_request("ar2inoAI", kRequestAnalog, pin, 0);
  orvel::out(b, 0) = maprD2D(pins[pin].load() / 1023.0, b->realPar[0], b->realPar[1]);
}
void end(python_block*) {}

}  // namespace

extern "C" void ar2inoAI(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
