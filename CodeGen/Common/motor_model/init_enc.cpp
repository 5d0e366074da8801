#include "block_params.hpp"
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
constexpr const char* kType = "init_enc";

// The four real slots, the input and the output; also answers FLAG_CHECK.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  return orvel::params::check_layout(b, kType, {4, 0, 1, 1});
}
ORVEL_INIT_ROUTINE void init(python_block* b) { check(b); }
void end(python_block*) {}

}  // namespace

extern "C" void init_enc(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
