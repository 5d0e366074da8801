/*
 * Advances a motor-control loop one period at a time, with the signals between stages kept in the
 * caller's FusedTarget. fused_init has to run first, since it sets the gains, limits and dividers
 * the regulators need. fused_period copies old signals it still needs into locals before
 * overwriting the fields, so many stages work on what the previous period left.
 */
#include "pmsm_target_fused.hpp"

#include <cmath>

#include "fixed_point.hpp"
#include "motor_control_laws.hpp"

namespace orvel_bench {

namespace {

constexpr double kTwoPi = 6.283185307179586;

inline double shift_left(double v, int n) {
  return orvel::fixed::shift_left(orvel::fixed::to_int32(v), n);
}

// The regulator's decimation around the block's own law.
inline double pid_step(FusedPid& p, double error) {
  // With fs_div 10 and cpt starting at 0, nine calls return the held mem_out and the tenth runs
  // the law; errors passed in between are not used.
  if (p.cpt != p.fs_div - 1) {
    p.cpt = p.cpt + 1;  // the model's counts stay far from the top of the range
    return p.mem_out;
  }
  p.mem_out = orvel::laws::pid_float_law(error, p.kp, p.ki, p.kd, p.min_val, p.max_val,
                                         p.error_last, p.integral_sum);
  p.cpt = 0;
  return p.mem_out;
}

}  // namespace

void fused_init(FusedTarget& s) {
  s = FusedTarget{};
  s.pid_d = FusedPid{1, 0, 0, -3.3, 3.3, 0, 0, 0, 10, 0};
  s.pid_q = FusedPid{1, 0, 0, -3.3, 3.3, 0, 0, 0, 10, 0};
  s.pid_speed = FusedPid{0.5, 0.2, 0, -3.3, 3.3, 0, 0, 0, 50, 0};
  // The sums compute in the init pass: 0 * 1024 + 1024.
  s.n28 = s.n29 = s.n30 = 1024;
}

void fused_period(FusedTarget& s) {
  const double speed_error = s.n19 - s.n18;
  const double d_error = 0 - s.n45;
  const double q_error = s.n51 - s.n46;
  const double alpha = s.n17;
  const double beta = orvel::laws::clarke_beta(s.n17, s.n16);
  double phase[3];
  orvel::laws::inverse_clarke(s.n47, s.n48, phase);
  const double va = phase[0], vb = phase[1], vc = phase[2];
  // Taken before the writes below, so raw values reach their scaled fields a period later: 500
  // shifted by 3 is 4000, then n19 becomes 4000 / 32768 = 0.1220703125.
  const double n36 = s.n56, n37 = s.n57, n38 = s.n63, n39 = s.n54, n40 = s.n55;
  const double cos_theta = std::cos((s.n15 - 0.5) * kTwoPi);
  s.duty[0] = s.n28;
  s.duty[1] = s.n29;
  s.duty[2] = s.n30;
  s.n45 = beta * s.n58 + alpha * cos_theta;
  s.n46 = beta * cos_theta - alpha * s.n58;
  s.n47 = s.n49 * cos_theta - s.n50 * s.n58;
  s.n48 = s.n50 * cos_theta + s.n49 * s.n58;
  s.n54 = shift_left(s.n62, 3);
  s.n55 = shift_left(500, 3);
  s.n56 = shift_left(32768, 0);
  s.n57 = shift_left(32768, 0);
  // Must stay below the uses of n58 above, which pair this period's cosine with the previous
  // period's sine.
  s.n58 = std::sin((s.n15 - 0.5) * kTwoPi);
  double duty[3];
  orvel::laws::space_vector_duties(va, vb, vc, duty);
  s.n62 = vc;
  s.n63 = vc;
  s.n15 = n38 / 32768;
  s.n16 = n37 / 32768;
  s.n17 = n36 / 32768;
  s.n18 = n39 / 32768;
  s.n19 = n40 / 32768;
  s.n28 = duty[0] * 1024 + 1024;
  s.n29 = duty[1] * 1024 + 1024;
  s.n30 = duty[2] * 1024 + 1024;
  s.n49 = pid_step(s.pid_d, d_error);
  s.n50 = pid_step(s.pid_q, q_error);
  s.n51 = pid_step(s.pid_speed, speed_error);
}

}  // namespace orvel_bench
