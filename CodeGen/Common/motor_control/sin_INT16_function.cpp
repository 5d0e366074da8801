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

constexpr std::array<std::int16_t, 257> Sin_Table16 = orvel::q15_sine_table();

// 16-bit binary angle: 256 table steps per turn, the low 8 bits interpolate.
// Any integer angle is taken modulo one turn; NaN and huge inputs act as 0.
void inout(python_block* b) {
  const std::int32_t x = to_int32(in(b, 0));
  const std::uint32_t bits = static_cast<std::uint32_t>(x);
  const unsigned i = (bits >> 8) & 0xFF;
  const std::int32_t f = static_cast<std::int32_t>(bits & 0xFF);
  const std::int32_t a = Sin_Table16[i], next = Sin_Table16[i + 1];
  const std::int16_t result = wrap16(a + (((next - a) * f) >> 8));  // the shift floors
  out(b, 0) = result;
}
void init(python_block*) {}
void end(python_block*) {}

}  // namespace

extern "C" void sin_INT16_function(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
