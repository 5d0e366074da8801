#include "fake_services.hpp"

#include <mutex>
#include <string>

#include "model_table.h"
#include "pyblock.h"

namespace {
double run_time = 0;
double tsamp = 0.0002;
int priority = 0;
std::mutex stop_lock;  // reader threads of blocks under test may request too
const orvel_model_table* model_table = nullptr;
int stop_count = 0;
int stop_status = 0;
std::string stop_message;
}  // namespace

namespace orvel_test {
void set_run_time(double t) { run_time = t; }
void set_Tsamp(double ts) { tsamp = ts; }
void set_priority_for_com(int prio) { priority = prio; }
void set_model_table(const orvel_model_table* table) { model_table = table; }
int stop_requests() {
  std::lock_guard<std::mutex> hold(stop_lock);
  return stop_count;
}
int stop_status() {
  std::lock_guard<std::mutex> hold(stop_lock);
  return ::stop_status;
}
std::string stop_message() {
  std::lock_guard<std::mutex> hold(stop_lock);
  return ::stop_message;
}
void clear_stop_requests() {
  std::lock_guard<std::mutex> hold(stop_lock);
  stop_count = 0;
  ::stop_status = 0;
  ::stop_message.clear();
}
}  // namespace orvel_test

extern "C" double get_run_time(void) { return run_time; }
extern "C" double get_Tsamp(void) { return tsamp * orvel_block_rate(); }
extern "C" int get_priority_for_com(void) { return priority; }

// Records the request instead of ending the test program; the first wins.
extern "C" void orvel_stop_run(int status, const char* message) {
  std::lock_guard<std::mutex> hold(stop_lock);
  if (stop_count++ != 0) return;
  stop_status = status;
  stop_message = message != nullptr ? message : "";
}
extern "C" int orvel_stop_requested(void) {
  std::lock_guard<std::mutex> hold(stop_lock);
  return stop_count != 0;
}
extern "C" const orvel_model_table* orvel_get_model_table(void) { return model_table; }
