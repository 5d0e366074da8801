#include <cstdint>

#include "block_params.hpp"
#include "blocks.h"
#include "block_io.hpp"

namespace {

using orvel::in;
using orvel::out;

// Sector of each Hall code h = a + 2b + 4c; -1 marks the impossible codes
// (all low, all high). The inverted table walks the opposite phase sequence.
constexpr std::int8_t hall_pos_table[8] = {-1, 0, 4, 5, 2, 1, 3, -1};
constexpr std::int8_t hall_pos_table_inverted[8] = {-1, 0, 2, 1, 4, 5, 3, -1};

enum Output { pos, error };

void compute(python_block* b) {
  // Anything but 0 is high, NaN included.
  const int h = (in(b, 0) != 0 ? 1 : 0) + (in(b, 1) != 0 ? 2 : 0) + (in(b, 2) != 0 ? 4 : 0);
  const int mode = b->intPar[0];
  const int v = mode == 0 ? hall_pos_table[h] : hall_pos_table_inverted[h];
  if (v != -1) {
    out(b, pos) = v;
    out(b, error) = 0;
  } else {
    out(b, error) = 1;  // pos keeps the last valid sector
  }
}

constexpr const char* kType = "hall3ph2sec";

// The mode intPar[0], the three hall inputs and the two outputs; also
// answers FLAG_CHECK.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  return orvel::params::check_layout(b, kType, {0, 1, 3, 2});
}

}  // namespace

extern "C" void hall3ph2sec(int Flag, python_block* block) {
  switch (Flag) {
    case FLAG_INIT:
      if (check(block)) compute(block);
      break;
    case FLAG_CHECK:
      check(block);
      break;
    case FLAG_OUTPUT:
    case FLAG_END:
      compute(block);
      break;
    default:
      break;
  }
}
