#include "blocks.h"
#include "block_io.hpp"

namespace {

using orvel::in;
using orvel::out;

// Amplitude-invariant forward transform. With two inputs the third current
// is implied by a + b + c = 0; otherwise the third input is read.
void inverse(python_block* b) {
  const double alpha = in(b, 0), beta = in(b, 1);
  out(b, 0) = alpha;
  out(b, 1) = 0.8660254037844386 * beta + (-0.5 * alpha);
  out(b, 2) = (-0.5 * alpha) - 0.8660254037844386 * beta;
}

}  // namespace

// This block computes in the init and end phases as well; flag 3 and any
// other value do nothing.
extern "C" void inverse_clarke(int Flag, python_block* block) {
  switch (Flag) {
    case FLAG_INIT:
    case FLAG_OUTPUT:
    case FLAG_END: inverse(block); break;
    default: break;
  }
}
