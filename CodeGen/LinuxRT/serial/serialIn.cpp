// Receives frames of binary64 values on a serial line, one per output.
#include "blocks.h"
#include "serial_line.hpp"

namespace {

void init(python_block* b) { orvel::serial::receiver_init(b, "serialIn", 8); }
void inout(python_block* b) { orvel::serial::receiver_output(b); }
void end(python_block* b) { orvel::serial::receiver_end(b); }

}  // namespace

extern "C" void serialIn(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) orvel::serial::check_line_block(block, "serialIn", block->nout, "outputs");
}
