/*
 * Gives the cosine of an angle counted in 65536 steps per turn, by linear interpolation in a sine
 * table; only output calls compute.
 */
#include <array>
#include <cstdint>

#include "blocks.h"
#include "block_io.hpp"
#include "fixed_point.hpp"
#include "q15_sine_table.hpp"

namespace {

using namespace orvel::fixed;
using orvel::in;
using orvel::out;

// The 257th entry keeps i + 1 in range when i is 255.
constexpr std::array<std::int16_t, 257> Sin2_Table16 = orvel::q15_sine_table();

// cos(x) = sin(quarter turn - x): the sine interpolation on the mirrored
// 16-bit angle.
void inout(python_block* b) {
  const std::int32_t x = to_int32(in(b, 0));
  const std::uint32_t mirrored = static_cast<std::uint32_t>(wrap_sub(16384, x)) & 0xFFFF;
  const unsigned i = mirrored >> 8;
  // 16384 is a multiple of 256, so -x has the mirrored angle's low byte: x = 100 gives mirrored
  // 16284, i = 63, f = 156.
  const std::int32_t f = static_cast<std::int32_t>(static_cast<std::uint32_t>(wrap_sub(0, x)) & 0xFF);
  const std::int32_t a = Sin2_Table16[i], next = Sin2_Table16[i + 1];
  const std::int16_t result = wrap16(a + (((next - a) * f) >> 8));
  out(b, 0) = result;
}
void init(python_block*) {}
void end(python_block*) {}

}  // namespace

extern "C" void cos_INT16_function(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
