// The C API of orvel_realtime.h over the pacer, with what the system must
// grant for real time. Every grant that is refused is said on one line and
// the run goes on without it: a target that runs late is still better
// diagnosed by the report than not run at all.
#include "orvel_realtime.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "pacer.hpp"
#include "pyblock.h"

namespace orvel::realtime {
namespace {

// Rows kept for -T: 2^22 rows of 8 bytes (32 MiB), 14 minutes at 0.2 ms. A
// longer run keeps its latest rows; a run with a final time reserves only
// what it needs.
constexpr std::size_t kMaxTimingRows = std::size_t{1} << 22;
// Stack the loop may use without a page fault once pre-faulted.
constexpr std::size_t kPrefaultStackBytes = 512 * 1024;

class MonotonicClock final : public Clock {
 public:
  Nanoseconds now() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return Nanoseconds{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
  }
  void sleep_until(Nanoseconds deadline) override {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(deadline / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(deadline % 1'000'000'000);
    // A signal breaks the sleep: the stop it requests is seen at once; any
    // other signal only resumes the wait for the same absolute deadline.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
      if (orvel_stop_requested()) return;
    }
  }
};

struct Run {
  orvel_realtime_settings settings{};
  MonotonicClock clock;
  std::unique_ptr<Pacer> pacer;
  std::FILE* timing_file = nullptr;
  int dma_latency_fd = -1;
};

Run* run = nullptr;

void refused(const char* what, int error) {
  std::fprintf(stderr, "real-time: %s refused: %s; running without it\n", what,
               std::strerror(error));
}

std::size_t timing_rows_for(const orvel_realtime_settings& s) {
  if (s.timing_path == nullptr) return 0;
  if (!(s.final_time > 0) || !std::isfinite(s.final_time)) return kMaxTimingRows;
  // The accumulated model time reaches the final time after about this many
  // periods; two more cover the rounding of the sum.
  const double periods = std::ceil(s.final_time / s.tsamp) + 2;
  return periods >= static_cast<double>(kMaxTimingRows) ? kMaxTimingRows
                                                        : static_cast<std::size_t>(periods);
}

void take_fifo_priority(int priority) {
  sched_param param{};
  param.sched_priority = priority;
  const int error = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
  if (error != 0) {
    char what[64];
    std::snprintf(what, sizeof what, "SCHED_FIFO at priority %d", priority);
    refused(what, error);
  }
}

void lock_memory() {
  if (mlockall(MCL_CURRENT | MCL_FUTURE) != 0) refused("locking memory (mlockall)", errno);
}

// Touches the stack the loop will use, so that its pages are mapped (and
// locked) before the first period rather than faulted in during one.
__attribute__((noinline)) void prefault_stack() {
  volatile unsigned char stack[kPrefaultStackBytes];
  for (std::size_t i = 0; i < sizeof stack; i += 4096) stack[i] = 0;
  stack[sizeof stack - 1] = 0;
}

// Writing 0 keeps every CPU out of deep idle states while the file stays
// open; the kernel drops the request when it is closed.
void hold_dma_latency(Run& r) {
  const int fd = ::open("/dev/cpu_dma_latency", O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    refused("holding /dev/cpu_dma_latency at 0", errno);
    return;
  }
  const std::int32_t zero = 0;
  if (::write(fd, &zero, sizeof zero) != static_cast<ssize_t>(sizeof zero)) {
    refused("holding /dev/cpu_dma_latency at 0", errno);
    ::close(fd);
    return;
  }
  r.dma_latency_fd = fd;
}

void pin_cpu(int cpu) {
  if (cpu >= CPU_SETSIZE) {
    char what[64];
    std::snprintf(what, sizeof what, "pinning the loop to CPU %d", cpu);
    refused(what, EINVAL);
    return;
  }
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  const int error = pthread_setaffinity_np(pthread_self(), sizeof set, &set);
  if (error != 0) {
    char what[64];
    std::snprintf(what, sizeof what, "pinning the loop to CPU %d", cpu);
    refused(what, error);
  }
}

}  // namespace
}  // namespace orvel::realtime

using orvel::realtime::run;

extern "C" int orvel_realtime_prepare(const orvel_realtime_settings* settings) {
  using namespace orvel::realtime;
  // A grid needs a period: 1 ns at the least, and a deadline count that a
  // double holds exactly for years.
  if (!(settings->tsamp >= 1e-9 && settings->tsamp <= 1e6)) {
    std::fprintf(stderr, "real-time: a sampling period of %g s cannot be paced\n", settings->tsamp);
    return -1;
  }
  auto r = std::make_unique<Run>();
  r->settings = *settings;
  if (settings->timing_path != nullptr) {
    r->timing_file = std::fopen(settings->timing_path, "w");
    if (r->timing_file == nullptr) {
      std::fprintf(stderr, "real-time: cannot create the timing file \"%s\": %s\n",
                   settings->timing_path, std::strerror(errno));
      return -1;
    }
  }
  r->pacer = std::make_unique<Pacer>(r->clock, settings->tsamp, timing_rows_for(*settings));
  run = r.release();
  return 0;
}

extern "C" void orvel_realtime_start(void) {
  using namespace orvel::realtime;
  if (run == nullptr) return;
  // Affinity first: the priority then applies on the CPU the loop keeps.
  if (run->settings.cpu >= 0) pin_cpu(run->settings.cpu);
  take_fifo_priority(run->settings.priority);
  // Wake-ups on time even when SCHED_FIFO was refused: an ordinary thread's
  // timers are otherwise allowed 50 us of slack.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  lock_memory();
  prefault_stack();
  hold_dma_latency(*run);
  run->pacer->start();
}

extern "C" int orvel_realtime_wait_period(void) {
  return run != nullptr && run->pacer->wait_next() ? 1 : 0;
}

extern "C" void orvel_realtime_period_done(void) {
  if (run != nullptr) run->pacer->work_done();
}

extern "C" void orvel_realtime_finish(void) {
  using namespace orvel::realtime;
  if (run == nullptr) return;
  if (run->dma_latency_fd >= 0) ::close(run->dma_latency_fd);
  std::fprintf(stderr, "%s\n", run->pacer->report().c_str());
  if (run->timing_file != nullptr) {
    std::uint64_t dropped = 0;
    bool ok = run->pacer->write_timing(run->timing_file, &dropped);
    const int write_error = errno;
    ok = std::fclose(run->timing_file) == 0 && ok;
    if (!ok) {
      std::fprintf(stderr, "real-time: writing the timing file \"%s\" failed: %s\n",
                   run->settings.timing_path, std::strerror(write_error));
    } else if (dropped > 0) {
      std::fprintf(
          stderr,
          "real-time: the timing file keeps the last %llu periods (%llu earlier ones dropped)\n",
          static_cast<unsigned long long>(run->pacer->periods() - dropped),
          static_cast<unsigned long long>(dropped));
    }
  }
  delete run;
  run = nullptr;
}
