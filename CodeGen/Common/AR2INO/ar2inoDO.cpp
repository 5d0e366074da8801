// Digital output: high while the input is above the threshold realPar[0], sent when it changes.
#include "blocks.h"
#include "ar2ino_link.hpp"
#include "block_io.hpp"

namespace {

using namespace orvel::ar2ino;

void init(python_block* b) {
  require_pin_in_range(b, "ar2inoDO");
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
}
