#include "blocks.h"
#include "block_io.hpp"

namespace {

enum Par { switch_time, output_before, offset, captured };

// Until the switch time the block outputs a fixed value and captures the
// encoder position at every call; afterwards it outputs the position relative
// to the last capture, less the offset.
void inout(python_block* b) {
  double* p = b->realPar;
  const double u = orvel::in(b, 0);
  if (get_run_time() > p[switch_time]) {
    orvel::out(b, 0) = (u - p[offset]) - p[captured];
  } else {
    p[captured] = u;
    orvel::out(b, 0) = p[output_before];
  }
}
void init(python_block*) {}
void end(python_block*) {}

}  // namespace

extern "C" void init_enc(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
