#include <cmath>

#include "blocks.h"
#include "block_io.hpp"

namespace {

using orvel::out;

// Back-EMF shapes of the three phases.
// Kept on purpose: the shifts are 2/3 and 4/3 of 3.14159265359 as written,
// not of the library's pi, so phases b and c differ slightly from the ideal
// +-sqrt(3)/2 at theta = 0; the simulation's recordings rely on it.
void inout(python_block* b) {
  const double theta = orvel::in(b, 0), K = orvel::in(b, 1);
  out(b, 0) = (-K) * std::sin(theta);
  out(b, 1) = (-K) * std::sin(theta - 2.0943951023933334);
  out(b, 2) = (-K) * std::sin(theta - 4.188790204786667);
}
void update(python_block*) {}
void init(python_block*) {}
void end(python_block*) {}

}  // namespace

extern "C" void fem_function(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_UPDATE) update(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
