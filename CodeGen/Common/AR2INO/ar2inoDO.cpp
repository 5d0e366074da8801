// Digital output: high while the input is above the threshold realPar[0], sent when it changes.
#include "blocks.h"
#include "ar2ino_link.hpp"
#include "block_io.hpp"

namespace {

using namespace orvel::ar2ino;

// The slots, ports and pin init and the output step use; also answers
// FLAG_CHECK.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  return check_io_block(b, "ar2inoDO", {1, 1, 1, 0});
}

ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
  send_pin_mode("ar2inoDO", b->intPar[0], kModeOutput, PinRole::kOutput);
}
void inout(python_block* b) {
  output_step("ar2inoDO", b->intPar[0], kWriteDigital,
              digital_level(orvel::in(b, 0), b->realPar[0]));
}
void end(python_block* b) { output_end("ar2inoDO", b->intPar[0], kWriteDigital); }

}  // namespace

extern "C" void ar2inoDO(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
