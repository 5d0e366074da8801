#include "pmsm_target_fused.hpp"

#include <cmath>

#include "fixed_point.hpp"

namespace orvel_bench {

namespace {

constexpr double kTwoPi = 6.283185307179586;

inline double shift_left(double v, int n) {
  return orvel::fixed::shift_left(orvel::fixed::to_int32(v), n);
}

inline double pid_step(FusedPid& p, double error) {
  if (p.cpt != p.fs_div - 1) {
    p.cpt = p.cpt + 1;  // the model's counts stay far from the top of the range
    return p.mem_out;
  }
  if (p.ki == 0) p.integral_sum = 0;
  else p.integral_sum = (error * p.ki) * p.kp + p.integral_sum;
  double action = (error - p.error_last) * p.kd + (p.kp * error + p.integral_sum);
  p.error_last = error;
  if (action > p.max_val) {
    p.integral_sum = p.integral_sum - (action - p.max_val);
    action = p.max_val;
  } else if (p.min_val > action) {
    p.integral_sum = p.integral_sum - (action - p.min_val);
    action = p.min_val;
  }
  p.mem_out = action;
  p.cpt = 0;
  return action;
}

inline void space_vector(double VA, double VB, double VC, double duty[3]) {
  double T0 = 0, T1 = 0, T2 = 0;
  const int sector = (VA > 0) + 2 * (VB > 0) + 4 * (VC > 0);
  const double Va = VA, Vb = VB + Va, Vc = VC + Va;
  auto place = [](double t1, double t2, double& first, double& second, double& third) {
    first = ((1 - t1) - t2) / 2;
    second = first + t1;
    third = second + t2;
  };
  switch (sector) {
    case 0: T0 = T1 = T2 = 0.5; break;
    case 1: place(Vc, Vb, T1, T0, T2); break;
    case 2: place(Vb, -Va, T0, T2, T1); break;
    case 3: place(-Vc, Va, T0, T1, T2); break;
    case 4: place(-Va, Vc, T2, T1, T0); break;
    case 5: place(Va, -Vb, T1, T2, T0); break;
    case 6: place(-Vb, -Vc, T2, T0, T1); break;
    default: break;
  }
  duty[0] = (T0 - 0.5) + (T0 - 0.5);
  duty[1] = (T1 - 0.5) + (T1 - 0.5);
  duty[2] = (T2 - 0.5) + (T2 - 0.5);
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
  const double beta = (s.n16 + s.n16 + s.n17) / 1.7320508075688772;
  const double va = s.n48;
  const double vb = 0.866 * s.n47 - s.n48 / 2;
  const double vc = (-s.n48) / 2 - 0.866 * s.n47;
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
  s.n58 = std::sin((s.n15 - 0.5) * kTwoPi);
  double duty[3];
  space_vector(va, vb, vc, duty);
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
