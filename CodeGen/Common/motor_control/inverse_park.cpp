#include <cmath>

#include "blocks.h"
#include "block_io.hpp"

namespace {

using orvel::in;
using orvel::out;

// The rotation angle is in radians. The first output is written before the
// inputs are read again for the second, as a chained diagram expects.
void inverse(python_block* b) {
  out(b, 0) = in(b, 0) * std::cos(in(b, 2)) - in(b, 1) * std::sin(in(b, 2));
  out(b, 1) = in(b, 1) * std::cos(in(b, 2)) + in(b, 0) * std::sin(in(b, 2));
}

}  // namespace

// This block computes in the init and end phases as well; flag 3 and any
// other value do nothing.
extern "C" void inverse_park(int Flag, python_block* block) {
  switch (Flag) {
    case FLAG_INIT:
    case FLAG_OUTPUT:
    case FLAG_END: inverse(block); break;
    default: break;
  }
}
