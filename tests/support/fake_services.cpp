#include "fake_services.hpp"

#include <cstdio>
#include <cstdlib>

#include "orvel_host.h"

// The library's services, configured as a test host: a stop request is
// recorded (status, message, count) and ends nothing.
namespace orvel_test {
void set_run_time(double t) { orvel_host_set_run_time(t); }
void set_Tsamp(double ts) { orvel_host_set_sampling_period(ts); }
void set_priority_for_com(int prio) { orvel_host_set_priority_for_com(prio); }
void set_model_table(const orvel_model_table* table) { orvel_host_set_model_table(table); }
int stop_requests() { return orvel_host_stop_request_count(); }
int stop_status() { return orvel_host_stop_status(); }
std::string stop_message() {
  const char* message = orvel_host_stop_message();
  return message != nullptr ? message : "";
}
void clear_stop_requests() { orvel_host_clear_stop(); }
void exit_if_stopped() {
  if (!orvel_host_stop_published()) return;
  if (const char* message = orvel_host_stop_message()) std::fprintf(stderr, "%s\n", message);
  std::fflush(stdout);
  std::exit(orvel_host_stop_status());
}
}  // namespace orvel_test

namespace {
// The default a test finds before it sets its own: the shipped models' period.
const bool configured = [] {
  orvel_host_set_sampling_period(0.0002);
  return true;
}();
}  // namespace
