// The pmsm_target diagram evaluated as straight-line code over its own copy
// of the 63 signals, block after block in table order. A signal read before
// its writer's line holds what that line wrote one period earlier, exactly as
// in the block table.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace pmsm_target_test {

// A second evaluation of the diagram works on plain arrays and regulator objects, for comparison
// with the module bit for bit. init() must run once on a fresh object, and period() then advances
// all signals by one sampling period. Statement order carries the delays of the feedback loops,
// and the grouping of the floating-point operations fixes the last bits, so neither can be
// rearranged freely. A regulator keeps its own state between calls and must be called once per
// period to stay in step.
struct Regulator {
  double kp, ki, kd, lo, hi;
  double error_last = 0, integral_sum = 0, mem_out = 0;
  int n, cpt = 0;

  double operator()(double error) {
    // With n = 1, calls 1 to 9 raise the counter to 9 and return the held output; call 10 finds 9,
    // computes and resets it. With n = 5 the computing call is the 50th.
    if (cpt != 10 * n - 1) {
      ++cpt;
      return mem_out;
    }
    // Without an integral gain the sum restarts at 0, which also drops a correction left by an
    // earlier limit. The grouping (error * ki) * kp affects rounding and must stay.
    integral_sum = ki == 0 ? 0 : (error * ki) * kp + integral_sum;
    double action = (error - error_last) * kd + (kp * error + integral_sum);
    // Stored after the action is formed, as the derivative term needs the previous error.
    error_last = error;
    if (action > hi) {
      // The excess is taken out of the sum so that it does not build up while the output is
      // limited. With gains 0.5 and 0.2, an error of 10 and an empty sum, the sum becomes 1 and
      // the action 6; limiting to 3.3 leaves a sum of -1.7.
      integral_sum -= action - hi;
      action = hi;
    } else if (lo > action) {
      integral_sum -= action - lo;
      action = lo;
    }
    mem_out = action;
    cpt = 0;
    return action;
  }
};

struct StraightLine {
  std::array<double, 64> n{};  // n[K] is Node_K; n[0] is unused
  Regulator d{1, 0, 0, -3.3, 3.3, 0, 0, 0, 1}, q{1, 0, 0, -3.3, 3.3, 0, 0, 0, 1},
      speed{0.5, 0.2, 0, -3.3, 3.3, 0, 0, 0, 5};

  // Truncates toward zero before scaling, even for a shift of 0: 500 shifted by 3 gives 4000, and
  // -1.7 gives -8.
  static double shifted(double v, int bits) {
    // The diagram's values stay far inside 32 bits, where the shift is an
    // exact multiplication of the truncated value.
    return std::trunc(v) * static_cast<double>(std::int64_t{1} << bits);
  }
  static double quotient(double num, double den) { return num / den; }  // divisors are constants
  static void space_vector(double a, double b, double c, double& d1, double& d2, double& d3) {
    // (t1, t2, and which of T0/T1/T2 takes the first, second and third time)
    const double va = a, vb = b + va, vc = c + va;
    struct Row { double t1, t2; int first, second, third; };
    const Row rows[8] = {{0, 0, 0, 0, 0},       {vc, vb, 1, 0, 2},   {vb, -va, 0, 2, 1},
                         {-vc, va, 0, 1, 2},    {-va, vc, 2, 1, 0},  {va, -vb, 1, 2, 0},
                         {-vb, -vc, 2, 0, 1},   {0, 0, 0, 0, 0}};
    // The signs select the row. For a = 0.2, b = 0.1, c = -0.3 the sector is 3, with t1 = 0.1 and
    // t2 = 0.2; the times are 0.35, 0.45 and 0.65, and the outputs -0.3, -0.1 and 0.3.
    const int sector = (a > 0 ? 1 : 0) + (b > 0 ? 2 : 0) + (c > 0 ? 4 : 0);
    double t[3] = {0, 0, 0};
    if (sector == 0) {
      t[0] = t[1] = t[2] = 0.5;
    } else if (sector != 7) {
      // Sector 7, with all three inputs positive, skips both branches: the times stay 0 and the
      // outputs become -1. Sector 0 gives outputs of 0.
      const Row& r = rows[sector];
      t[r.first] = ((1 - r.t1) - r.t2) / 2;
      t[r.second] = t[r.first] + r.t1;
      t[r.third] = t[r.second] + r.t2;
    }
    d1 = 2 * (t[0] - 0.5);
    d2 = 2 * (t[1] - 0.5);
    d3 = 2 * (t[2] - 0.5);
  }

  void constants() {
    n[1] = 1024; n[2] = 32768; n[3] = 32768; n[4] = 32768; n[5] = 32768; n[6] = 32768;
    n[7] = 1024; n[8] = 0; n[9] = 1024; n[10] = 500; n[11] = 1024; n[12] = 1024;
    n[13] = 1024; n[14] = 0;
  }

  // The init pass: only the constants, differences, products and sums compute.
  void init() {
    // Has to come first, since the sums below use these values: signal 28 becomes 0 * 1024 + 1024.
    constants();
    n[25] = n[19] - n[18];
    n[26] = n[14] - n[45];
    n[27] = n[51] - n[46];
    n[22] = n[59] * n[9];
    n[23] = n[60] * n[7];
    n[24] = n[61] * n[1];
    n[28] = n[22] + n[13];
    n[29] = n[23] + n[12];
    n[30] = n[24] + n[11];
  }

  // The trailing numbers are block numbers. Moving a line across one that writes its input adds or
  // removes a delay of one period.
  void period() {
    constants();                                                   // 0-13
    n[20] = n[3];                                                  // 14
    n[21] = n[3];                                                  // 15
    n[25] = n[19] - n[18];                                         // 16
    n[26] = n[14] - n[45];                                         // 17
    n[27] = n[51] - n[46];                                         // 18
    n[31] = n[17];                                                 // 19
    n[32] = (2 * n[16] + n[17]) / std::sqrt(3.0);
    n[33] = n[48];                                                 // 20
    n[34] = 0.866 * n[47] - 0.5 * n[48];
    n[35] = -0.5 * n[48] - 0.866 * n[47];
    n[36] = n[56];                                                 // 21
    n[37] = n[57];                                                 // 22
    n[38] = n[63];                                                 // 23
    n[39] = n[54];                                                 // 24
    n[40] = n[55];                                                 // 25
    // An input of 0 gives an angle of -pi and a cosine of -1. The input was written by block 42 in
    // the previous period.
    n[41] = std::cos(2 * std::numbers::pi * (n[15] - 0.5));                    // 26
    n[42] = n[28];                                                 // 27
    n[43] = n[29];                                                 // 28
    n[44] = n[30];                                                 // 29
    // Mixes two ages: the cosine was computed four blocks earlier in this period, while the sine
    // still dates from the previous one, because block 38 comes later.
    n[45] = n[32] * n[58] + n[31] * n[41];                         // 30
    n[46] = n[32] * n[41] - n[31] * n[58];
    n[47] = n[49] * n[41] - n[50] * n[58];                         // 31
    n[48] = n[50] * n[41] + n[49] * n[58];
    n[52] = n[10];                                                 // 32
    n[53] = n[8];                                                  // 33
    n[54] = shifted(n[62], 3);                                     // 34
    n[55] = shifted(n[52], 3);                                     // 35
    n[56] = shifted(n[20], 0);                                     // 36
    n[57] = shifted(n[21], 0);                                     // 37
    n[58] = std::sin(2 * std::numbers::pi * (n[15] - 0.5));                    // 38
    space_vector(n[33], n[34], n[35], n[59], n[60], n[61]);        // 39
    n[62] = n[35];                                                 // 40
    n[63] = n[35];                                                 // 41
    n[15] = quotient(n[38], n[2]);                                 // 42
    n[16] = quotient(n[37], n[4]);                                 // 43
    n[17] = quotient(n[36], n[5]);                                 // 44
    n[18] = quotient(n[39], n[6]);                                 // 45
    n[19] = quotient(n[40], n[3]);                                 // 46
    n[22] = n[59] * n[9];                                          // 47
    n[23] = n[60] * n[7];                                          // 48
    n[24] = n[61] * n[1];                                          // 49
    n[28] = n[22] + n[13];                                         // 50
    n[29] = n[23] + n[12];                                         // 51
    n[30] = n[24] + n[11];                                         // 52
    // The regulators run last, so their outputs reach block 31 and the differences in the next
    // period.
    n[49] = d(n[26]);                                              // 53
    n[50] = q(n[27]);                                              // 54
    n[51] = speed(n[25]);                                          // 55
  }
};

}  // namespace pmsm_target_test
