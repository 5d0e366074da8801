#include "blocks.h"
#include "block_io.hpp"

namespace {

using orvel::in;
using orvel::out;

// Sector-based space-vector modulation. The sector code comes from the signs
// of the references; a reference of 0 (or NaN) counts as not positive, which
// settles every sector border. The zero-vector time is split equally at both
// ends of the period.
void inout(python_block* b) {
  double T0 = 0, T1 = 0, T2 = 0;
  const double VA = in(b, 0), VB = in(b, 1), VC = in(b, 2);
  short Sector = 0;
  if (VA > 0) Sector += 1;
  if (VB > 0) Sector += 2;
  if (VC > 0) Sector += 4;
  const double Va = VA;
  const double Vb = VB + Va;
  const double Vc = VC + Va;

  // The legs switch at first, first + t1 and first + t1 + t2; the sector
  // decides which leg takes which time.
  auto place = [](double t1, double t2, double& first, double& second, double& third) {
    first = ((1 - t1) - t2) / 2;
    second = first + t1;
    third = second + t2;
  };
  switch (Sector) {
    case 0: T0 = T1 = T2 = 0.5; break;
    case 1: place(Vc, Vb, T1, T0, T2); break;
    case 2: place(Vb, -Va, T0, T2, T1); break;
    case 3: place(-Vc, Va, T0, T1, T2); break;
    case 4: place(-Va, Vc, T2, T1, T0); break;
    case 5: place(Va, -Vb, T1, T2, T0); break;
    case 6: place(-Vb, -Vc, T2, T0, T1); break;
    default: break;  // sector 7: every time stays 0
  }
  const double DUTY1 = (T0 - 0.5) + (T0 - 0.5);
  const double DUTY2 = (T1 - 0.5) + (T1 - 0.5);
  const double DUTY3 = (T2 - 0.5) + (T2 - 0.5);
  out(b, 0) = DUTY1;
  out(b, 1) = DUTY2;
  out(b, 2) = DUTY3;
}
void update(python_block* b) { inout(b); }
void init(python_block*) {}
void end(python_block*) {}

}  // namespace

extern "C" void space_vector_FLOAT_function(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_UPDATE) update(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
