#include "blocks.h"
#include "block_io.hpp"

namespace {

using orvel::in;
using orvel::out;

// Amplitude-invariant forward transform. With two inputs the third current
// is implied by a + b + c = 0; otherwise the third input is read.
void forward(python_block* b) {
  if (b->nin == 2) {
    const double a = in(b, 0), bb = in(b, 1);
    out(b, 0) = a;
    out(b, 1) = (a + (bb + bb)) / 1.7320508075688772;
  } else {
    const double a = in(b, 0), bb = in(b, 1), c = in(b, 2);
    out(b, 0) = (2 * a + (-bb - c)) / 3;
    // Kept on purpose: algebraically (b - c) / sqrt(3), written in this order
    // for its rounding, which the recordings of the models show.
    out(b, 1) = ((((bb - c) + 2 * bb) + a) - (2 * c + a)) / 3 / 1.7320508075688772;
  }
}

}  // namespace

// This block computes in the init and end phases as well; flag 3 and any
// other value do nothing.
extern "C" void forward_clarke(int Flag, python_block* block) {
  switch (Flag) {
    case FLAG_INIT:
    case FLAG_OUTPUT:
    case FLAG_END: forward(block); break;
    default: break;
  }
}
