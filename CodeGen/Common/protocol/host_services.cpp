// The one implementation of the services blocks call, which each host
// configures through orvel_host.h.
#include <atomic>
#include <cstring>

#include "orvel_host.h"
#include "pyblock.h"

namespace {

// Blocks' reader threads read these too: atomics, so a value is never torn.
std::atomic<double> run_time{0};
std::atomic<double> sampling_period{0};
std::atomic<int> priority_for_com{0};
std::atomic<const orvel_model_table*> model_table{nullptr};

std::atomic<bool> signalled{false};
static_assert(std::atomic<bool>::is_always_lock_free);  // set from a signal handler
// The claimer fills the status and message, then publishes them; a reader
// looks at them only after it has seen the publication.
std::atomic<bool> claimed{false};
std::atomic<bool> published{false};
std::atomic<int> request_count{0};
int status = 0;
char message[1024];
bool has_message = false;

std::atomic<orvel_stop_hook*> hook{nullptr};
std::atomic<void*> hook_context{nullptr};

}  // namespace

extern "C" {

void orvel_host_set_run_time(double t) { run_time.store(t, std::memory_order_relaxed); }
void orvel_host_set_sampling_period(double tsamp) {
  sampling_period.store(tsamp, std::memory_order_relaxed);
}
void orvel_host_set_priority_for_com(int priority) {
  priority_for_com.store(priority, std::memory_order_relaxed);
}
void orvel_host_set_model_table(const orvel_model_table* table) {
  model_table.store(table, std::memory_order_release);
}
void orvel_host_set_stop_hook(orvel_stop_hook* stop_hook, void* context) {
  hook_context.store(context, std::memory_order_relaxed);
  hook.store(stop_hook, std::memory_order_release);
}

void orvel_host_note_stop_signal(void) { signalled.store(true, std::memory_order_relaxed); }

int orvel_host_stop_published(void) { return published.load(std::memory_order_acquire) ? 1 : 0; }
int orvel_host_stop_pending(void) {
  return claimed.load(std::memory_order_acquire) && !published.load(std::memory_order_acquire);
}
int orvel_host_stop_status(void) { return orvel_host_stop_published() ? status : 0; }
const char* orvel_host_stop_message(void) {
  return orvel_host_stop_published() && has_message ? message : nullptr;
}
int orvel_host_stop_request_count(void) { return request_count.load(std::memory_order_acquire); }

void orvel_host_clear_stop(void) {
  published.store(false, std::memory_order_relaxed);
  claimed.store(false, std::memory_order_relaxed);
  signalled.store(false, std::memory_order_relaxed);
  status = 0;
  has_message = false;
  message[0] = '\0';
  request_count.store(0, std::memory_order_release);
}

// ---- the services blocks call ---------------------------------------------

double get_run_time(void) { return run_time.load(std::memory_order_relaxed); }
// A block with a rate of its own gets its own period during its init.
double get_Tsamp(void) { return sampling_period.load(std::memory_order_relaxed) * orvel_block_rate(); }
int get_priority_for_com(void) { return priority_for_com.load(std::memory_order_relaxed); }
const orvel_model_table* orvel_get_model_table(void) {
  return model_table.load(std::memory_order_acquire);
}

void orvel_stop_run(int stop_status, const char* stop_message) {
  request_count.fetch_add(1, std::memory_order_acq_rel);
  bool expected = false;
  if (!claimed.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) return;
  status = stop_status;
  has_message = stop_message != nullptr;
  if (has_message) {
    std::strncpy(message, stop_message, sizeof message - 1);
    message[sizeof message - 1] = '\0';
  }
  published.store(true, std::memory_order_release);
  if (orvel_stop_hook* h = hook.load(std::memory_order_acquire))
    h(hook_context.load(std::memory_order_relaxed), status, has_message ? message : nullptr);
}

int orvel_stop_requested(void) {
  return signalled.load(std::memory_order_relaxed) || published.load(std::memory_order_acquire);
}

}  // extern "C"
