#include <cmath>
#include <cstdint>

#include "blocks.h"
#include "block_io.hpp"

namespace {

using orvel::in;
using orvel::out;

// Kept on purpose: the decimal values the controllers were tuned with, not
// the library's pi.
constexpr double PI = 3.14159265359;
constexpr double TWO_PI = 6.28318530718;
constexpr double INV_PI = 0.3183098861837697;

// Removes whole turns, counted toward zero. Beyond about 1.3e10 rad the turn
// count no longer fits 32 bits; there the exact floating-point remainder
// takes over, so even huge angles land in range (infinity gives NaN).
double drop_turns(double t) {
  const double turns = t / TWO_PI;
  if (turns > -2147483649.0 && turns < 2147483648.0)
    return t - static_cast<std::int32_t>(turns) * TWO_PI;
  return std::fmod(t, TWO_PI);
}

// Wraps an angle in radians into [-pi, pi] and gives it in units of pi.
// NaN takes the last branch and comes out as NaN.
void inout(python_block* b) {
  const double x = in(b, 0);
  double result;
  if (x > -PI && x > PI) result = drop_turns(x - PI) - PI;
  else if (-PI < x && x <= PI) result = x;
  else result = drop_turns(x + PI) + PI;
  out(b, 0) = INV_PI * result;
}
void update(python_block* b) { inout(b); }
void init(python_block*) {}
void end(python_block*) {}

}  // namespace

extern "C" void modulo_pi_function(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_UPDATE) update(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
