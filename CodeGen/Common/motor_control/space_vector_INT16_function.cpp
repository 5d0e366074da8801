/*
 * Computes three signed Q15 duties from three inputs. The input signs choose a sector, the sector
 * decides which output switches first, second and third, and the resulting times are recentred
 * around zero. The block keeps nothing between calls, so the output and update flags give the same
 * result for the same inputs.
 */
#include "blocks.h"
#include "block_io.hpp"
#include "fixed_point.hpp"

namespace {

using namespace orvel::fixed;
using orvel::in;
using orvel::out;

// The floating-point modulation in Q15 (16384 = 0.5): every sum, difference
// and negation wraps to 16 bits, and halving rounds toward minus infinity.
void inout(python_block* b) {
  std::int16_t T0 = 0, T1 = 0, T2 = 0;
  const std::int16_t VA = to_int16(in(b, 0)), VB = to_int16(in(b, 1)), VC = to_int16(in(b, 2));
  std::int16_t Sector = 0;
  if (VA > 0) Sector += 1;
  if (VB > 0) Sector += 2;
  if (VC > 0) Sector += 4;
  const std::int16_t Va = VA;
  const std::int16_t Vb = wrap16(VB + Va);
  const std::int16_t Vc = wrap16(VC + Va);
  auto neg = [](std::int16_t v) { return wrap16(-v); };

  // Half of the period left over by t1 and t2 comes before the first time, and the rest stays
  // after the third.
  auto place = [](std::int16_t t1, std::int16_t t2, std::int16_t& first, std::int16_t& second,
                  std::int16_t& third) {
    first = static_cast<std::int16_t>(wrap16(32767 - (t1 + t2)) >> 1);
    second = wrap16(first + t1);
    third = wrap16(second + t2);
  };
  switch (Sector) {
    case 0: T0 = T1 = T2 = 0x4000; break;
    case 1: place(Vc, Vb, T1, T0, T2); break;
    case 2: place(Vb, neg(Va), T0, T2, T1); break;
    // Inputs 8000, 4000, -12000 give t1 = 4000 and t2 = 8000, so the times are 10383, 14383 and
    // 22383.
    case 3: place(neg(Vc), Va, T0, T1, T2); break;
    case 4: place(neg(Va), Vc, T2, T1, T0); break;
    case 5: place(Va, neg(Vb), T1, T2, T0); break;
    case 6: place(neg(Vb), neg(Vc), T2, T0, T1); break;
    default: break;  // sector 7: every time stays 0
  }
  // Time 10383 becomes -12002, 16384 becomes 0, and sector 7's 0 becomes -32768.
  const std::int16_t DUTY1 = wrap16((T0 - 16384) * 2);
  const std::int16_t DUTY2 = wrap16((T1 - 16384) * 2);
  const std::int16_t DUTY3 = wrap16((T2 - 16384) * 2);
  out(b, 0) = DUTY1;
  out(b, 1) = DUTY2;
  out(b, 2) = DUTY3;
}
void update(python_block* b) { inout(b); }
void init(python_block*) {}
void end(python_block*) {}

}  // namespace

extern "C" void space_vector_INT16_function(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_UPDATE) update(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
