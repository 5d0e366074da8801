#include <cmath>

#include "block_params.hpp"
#include "blocks.h"
#include "block_io.hpp"

namespace {

using orvel::in;

enum Input { accX, accY, accZ, vY };
enum Par { Coefficient, Period, Angle };

// Tilt angle seen by the accelerometer; the arctangent is taken in single
// precision, and a negative accZ turns the denominator around.
double accelerometer_angle(python_block* b) {
  const double sign = in(b, accZ) < 0 ? -1.0 : 1.0;
  const double r = std::sqrt(in(b, accY) * in(b, accY) + in(b, accZ) * in(b, accZ)) * sign;
  return static_cast<double>(std::atan2(static_cast<float>(in(b, accX)), static_cast<float>(r)));
}

void inout(python_block* b) { orvel::out(b, 0) = b->realPar[Angle]; }
void update(python_block* b) {
  double* p = b->realPar;
  const double a = p[Coefficient];
  p[Angle] = (1 - a) * accelerometer_angle(b) + (p[Angle] + p[Period] * in(b, vY)) * a;
}
// The estimate starts at the accelerometer angle.
constexpr const char* kType = "compFilt";

// The slots and ports init and the output step read; also answers
// FLAG_CHECK.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  return orvel::params::check_layout(b, kType, {3, 0, 4, 1});
}
ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
  const double acc = accelerometer_angle(b);
  b->realPar[Period] = get_Tsamp();
  b->realPar[Angle] = acc;
}
void end(python_block*) {}

}  // namespace

extern "C" void compFilt(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_UPDATE) update(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
