// The main program's services, for tests and benchmarks that call blocks
// without a main program: the model time, the sampling period and the
// communication priority are set by the test.
#pragma once

#include <string>

#include "model_table.h"

namespace orvel_test {

void set_run_time(double t);
void set_Tsamp(double ts);
void set_priority_for_com(int prio);
void set_model_table(const orvel_model_table* table);  // null: a module without a table
// Stop requests made by blocks through orvel_stop_run, recorded instead of
// ending the test program.
int stop_requests();
int stop_status();
std::string stop_message();
void clear_stop_requests();

}  // namespace orvel_test
