#include <cstdint>

#include "blocks.h"
#include "block_io.hpp"

namespace {

// One accumulator per phase, shared by every instance in the program and
// never reset.
std::int32_t mem_out_output = 0;
std::int32_t mem_out_update = 0;

// Integer sawtooth: the increment is added, the sum truncated toward zero and
// the ramp restarts at 0 above 32767, the excess dropped. A sum that leaves
// the 32-bit range (or a NaN) restarts it at 0 as well.
void advance(python_block* b, std::int32_t& acc) {
  const double sum = orvel::in(b, 0) + acc;
  const bool fits = sum > -2147483649.0 && sum < 2147483648.0;  // false for NaN
  std::int32_t temp = fits ? static_cast<std::int32_t>(sum) : 0;
  if (temp > 32767) temp = 0;
  acc = temp;
  orvel::out(b, 0) = temp;
}

void inout(python_block* b) { advance(b, mem_out_output); }
void update(python_block* b) { advance(b, mem_out_update); }
void init(python_block*) {}
void end(python_block*) {}

}  // namespace

extern "C" void ramp_function(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_UPDATE) update(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
