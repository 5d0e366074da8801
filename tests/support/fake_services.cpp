#include "fake_services.hpp"

#include "pyblock.h"

namespace {
double run_time = 0;
double tsamp = 0.0002;
int priority = 0;
}  // namespace

namespace orvel_test {
void set_run_time(double t) { run_time = t; }
void set_Tsamp(double ts) { tsamp = ts; }
void set_priority_for_com(int prio) { priority = prio; }
}  // namespace orvel_test

extern "C" double get_run_time(void) { return run_time; }
extern "C" double get_Tsamp(void) { return tsamp; }
extern "C" int get_priority_for_com(void) { return priority; }
