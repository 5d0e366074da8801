// One period of the pmsm_target diagram written out by hand as straight-line
// code: the same operations in the same order as the block table, without
// dispatchers, records or signal pointers. Used to measure what the block
// table costs; a test holds it bit for bit equal to the generated module.
#pragma once

namespace orvel_bench {

struct FusedPid {
  double kp, ki, kd, min_val, max_val;
  double error_last, integral_sum, mem_out;
  int fs_div, cpt;
};

struct FusedTarget {
  // Signals read in a period before their writer has run: they carry the
  // previous period's value (named after the model's signal variables).
  double n15, n16, n17, n18, n19, n28, n29, n30, n45, n46, n47, n48, n49, n50, n51;
  double n54, n55, n56, n57, n58, n62, n63;
  FusedPid pid_d, pid_q, pid_speed;  // blocks 53, 54, 55
  double duty[3];                    // outputs of the duty probes
};

// The state after the model's init pass.
void fused_init(FusedTarget& s);
// One period, as pmsm_target_isr computes it.
void fused_period(FusedTarget& s);

}  // namespace orvel_bench
