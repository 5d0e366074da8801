// Analog output: the input over [realPar[0], realPar[1]] as a value of 0 ... 4095, sent when it
// changes.
#include "blocks.h"
#include "ar2ino_link.hpp"
#include "block_io.hpp"

namespace {

using namespace orvel::ar2ino;

// The slots, ports and pin init and the output step use; also answers
// FLAG_CHECK.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  return check_io_block(b, "ar2inoAO", {2, 1, 1, 0});
}

ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
  send_pin_mode("ar2inoAO", b->intPar[0], kModeOutput, PinRole::kOutput);
}
void inout(python_block* b) {
  output_step("ar2inoAO", b->intPar[0], kWriteAnalog,
              scaled_output(orvel::in(b, 0), b->realPar[0], b->realPar[1]));
}
void end(python_block* b) { output_end("ar2inoAO", b->intPar[0], kWriteAnalog); }

}  // namespace

extern "C" void ar2inoAO(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
