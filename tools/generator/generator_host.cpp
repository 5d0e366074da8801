#include "generator_host.hpp"

#include "model_table.h"
#include "pyblock.h"

namespace {
thread_local double period = 0;
}

namespace orvel::gen {
void generator_host_set_period(double seconds) { period = seconds; }
}  // namespace orvel::gen

extern "C" double get_Tsamp(void) { return period; }
extern "C" double get_run_time(void) { return 0; }
extern "C" int get_priority_for_com(void) { return 0; }
// A check refuses through its own capture; a block that asks to stop while
// checked says the same in its refusal, so the request itself has no effect.
extern "C" void orvel_stop_run(int, const char*) {}
extern "C" int orvel_stop_requested(void) { return 0; }
extern "C" const orvel_model_table* orvel_get_model_table(void) { return nullptr; }
