// The main program's services, for tests and benchmarks that call blocks
// without a main program: the model time, the sampling period and the
// communication priority are set by the test.
#pragma once

namespace orvel_test {

void set_run_time(double t);
void set_Tsamp(double ts);
void set_priority_for_com(int prio);

}  // namespace orvel_test
