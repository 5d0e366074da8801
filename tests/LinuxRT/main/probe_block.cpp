// Test block for whole-program tests of the stop path and of real-time runs.
// It reports on standard error (so that its lines and the main program's
// keep their order) and does what the environment asks:
//   PROBE_STOP_AT=k        request a stop in period k (1 = first)
//   PROBE_STOP_STATUS=s    status of that request (default 0)
//   PROBE_STOP_SILENT=1    request without a message
//   PROBE_STOP_TWICE=1     follow the request at once with a second one
//   PROBE_STOP_FROM_THREAD=1  a thread of the block makes the request once
//                          period k has been counted
//   PROBE_STOP_IN_INIT=1   request the stop in the init pass
//   PROBE_SPIN_EVERY=n     every n-th period busy-waits PROBE_SPIN_US us
//   PROBE_SHOW_SCHED=1     write the loop thread's scheduling policy and
//                          priority on standard error in the first period
//   PROBE_MARK_AT=k        write "probe: period k" on standard output in
//                          period k, for tests that signal a run mid-way
// Lines: "probe: init" (also on standard output, for tests that wait for it)
// and "probe: end periods=N" in the end pass.
#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <ctime>
#include <thread>

#include "pyblock.h"

namespace {

std::atomic<long> periods{0};
long stop_at = 0;
int stop_status = 0;
bool silent = false;
bool twice = false;
long spin_every = 0;
long spin_us = 0;
long mark_at = 0;
bool show_sched = false;
std::thread requester;
std::atomic<bool> ending{false};

long env_long(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::strtol(v, nullptr, 10) : 0;
}

// The text lives on this frame and is overwritten before the loop prints
// the message: the main program must have kept a copy.
void request(int status) {
  char message[64];
  std::snprintf(message, sizeof message, "probe: stop requested in period %ld", periods.load());
  orvel_stop_run(status, silent ? nullptr : message);
  if (twice) orvel_stop_run(99, "probe: second request");
  volatile char* const text = message;  // a write the compiler must keep
  for (std::size_t i = 0; i + 1 < sizeof message; ++i) text[i] = 'x';
}

void spin(long us) {
  timespec start{}, now{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  do {
    clock_gettime(CLOCK_MONOTONIC, &now);
  } while ((now.tv_sec - start.tv_sec) * 1'000'000'000L + (now.tv_nsec - start.tv_nsec) <
           us * 1000L);
}

void init(python_block*) {
  stop_at = env_long("PROBE_STOP_AT");
  stop_status = static_cast<int>(env_long("PROBE_STOP_STATUS"));
  silent = env_long("PROBE_STOP_SILENT") != 0;
  twice = env_long("PROBE_STOP_TWICE") != 0;
  spin_every = env_long("PROBE_SPIN_EVERY");
  spin_us = env_long("PROBE_SPIN_US");
  mark_at = env_long("PROBE_MARK_AT");
  show_sched = env_long("PROBE_SHOW_SCHED") != 0;
  std::fputs("probe: init\n", stderr);
  std::fputs("probe: init\n", stdout);
  std::fflush(stdout);
  if (env_long("PROBE_STOP_IN_INIT") != 0) request(stop_status);
  if (env_long("PROBE_STOP_FROM_THREAD") != 0 && stop_at > 0) {
    requester = std::thread([at = stop_at] {
      while (periods.load() < at && !ending.load()) std::this_thread::yield();
      if (!ending.load()) request(stop_status);
    });
    stop_at = 0;  // the loop thread leaves the request to the thread
  }
}

void inout(python_block*) {
  const long k = periods.fetch_add(1) + 1;
  if (spin_every > 0 && k % spin_every == 0) spin(spin_us);
  if (k == stop_at) request(stop_status);
  if (k == 1 && show_sched) {
    int policy = 0;
    sched_param param{};
    pthread_getschedparam(pthread_self(), &policy, &param);
    std::fprintf(stderr, "probe: policy=%s priority=%d\n", policy == SCHED_FIFO ? "FIFO" : "other",
                 param.sched_priority);
  }
  if (k == mark_at) {
    std::printf("probe: period %ld\n", k);
    std::fflush(stdout);
  }
}

void end(python_block*) {
  ending.store(true);
  if (requester.joinable()) requester.join();
  std::fprintf(stderr, "probe: end periods=%ld\n", periods.load());
}

}  // namespace

extern "C" void probe_block(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
