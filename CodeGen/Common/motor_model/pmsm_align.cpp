#include "block_params.hpp"
#include "blocks.h"
#include "block_io.hpp"
#include "fixed_point.hpp"

namespace {

using orvel::in;

enum Input { pos_hall, pos_enc, pos_indx, indx_cnt, align_reset };
enum RealPar { hall_offset, encoder_res, angle_offset };
enum IntPar { state, last_indx_cnt };

// States 0 to 2 take the angle from the Hall sector; state 3, reached at the
// first index pulse after two calls, takes it from the encoder.
constexpr int aligned_on_index = 3;

void step_state(python_block* b) {
  int* s = b->intPar;
  if (in(b, align_reset) == 1.0) s[state] = 0;
  // A NaN count compares unequal, so it counts as a change.
  const bool index_changed = in(b, indx_cnt) != static_cast<double>(s[last_indx_cnt]);
  s[last_indx_cnt] = orvel::fixed::to_int32(in(b, indx_cnt));
  if (s[state] <= 1) ++s[state];
  else if (index_changed) s[state] = aligned_on_index;
}

void write_angle(python_block* b) {
  const double* p = b->realPar;
  if (b->intPar[state] == aligned_on_index) {
    // No check of encoder_res: 0 gives an IEEE infinity or NaN.
    orvel::out(b, 0) =
        ((3.141592653589793 * (in(b, pos_enc) - in(b, pos_indx))) * 2) / p[encoder_res] +
        p[angle_offset];
  } else {
    // Kept on purpose: 3.14, not pi, as the alignment was tuned with.
    orvel::out(b, 0) = (3.14 * (in(b, pos_hall) + p[hall_offset])) / 3.0;
  }
}

constexpr const char* kType = "pmsm_align";

// The three real and two integer slots, the five inputs and the angle;
// also answers FLAG_CHECK.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  return orvel::params::check_layout(b, kType, {3, 2, 5, 1});
}

}  // namespace

extern "C" void pmsm_align(int Flag, python_block* block) {
  switch (Flag) {
    case FLAG_CHECK:
      check(block);
      break;
    case FLAG_INIT:
      if (!check(block)) break;
      block->intPar[state] = 0;
      step_state(block);
      write_angle(block);
      break;
    case FLAG_OUTPUT:
      step_state(block);
      write_angle(block);
      break;
    case FLAG_END:
      write_angle(block);
      break;
    default:
      break;
  }
}
