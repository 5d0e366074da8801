// The C API of orvel_realtime.h over the pacer, with what the system must
// grant for real time. Every grant that is refused is said on one line and
// the run goes on without it: a target that runs late is still better
// diagnosed by the report than not run at all.
#include "orvel_realtime.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "model_table.h"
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

enum class Locked { kNo, kAsMapped, kAll };

struct Run {
  orvel_realtime_settings settings{};
  MonotonicClock clock;
  std::unique_ptr<Pacer> pacer;
  std::FILE* timing_file = nullptr;
  int dma_latency_fd = -1;
  Locked locked = Locked::kNo;
};

Run* run = nullptr;

void refused(const char* what, const std::string& why) {
  std::fprintf(stderr, "real-time: %s refused: %s; running without it\n", what, why.c_str());
}
void refused(const char* what, int error) { refused(what, std::strerror(error)); }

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

// Touches the stack the loop will use, so that its pages are mapped before
// the first period rather than faulted in during one. Done before locking:
// a locked stack that grows is charged to the locked-memory limit, and a
// growth beyond it is a segmentation fault, not an error code.
__attribute__((noinline)) void prefault_stack() {
  volatile unsigned char stack[kPrefaultStackBytes];
  for (std::size_t i = 0; i < sizeof stack; i += 4096) stack[i] = 0;
  stack[sizeof stack - 1] = 0;
}

bool may_lock_without_limit() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  if (syscall(SYS_capget, &header, data) == 0 &&
      (data[CAP_IPC_LOCK / 32].effective & (1u << (CAP_IPC_LOCK % 32))) != 0)
    return true;
  rlimit limit{};
  return getrlimit(RLIMIT_MEMLOCK, &limit) == 0 && limit.rlim_cur == RLIM_INFINITY;
}

// Everything mapped now is locked: the blocks' memory from the init pass,
// the buffers of the pacer, the pre-faulted stack. Memory mapped later is
// locked too only when the locked-memory limit cannot be reached; under a
// limit, a later allocation on a server or reader thread would fail once it
// is reached, and the loop itself allocates nothing after init.
Locked lock_memory() {
  prefault_stack();
  const bool unlimited = may_lock_without_limit();
  if (mlockall(unlimited ? MCL_CURRENT | MCL_FUTURE : MCL_CURRENT) == 0)
    return unlimited ? Locked::kAll : Locked::kAsMapped;
  const int error = errno;
  rlimit limit{};
  getrlimit(RLIMIT_MEMLOCK, &limit);
  std::string why = std::strerror(error);
  if (error == ENOMEM)
    why += " (the program maps more than the locked-memory limit of " +
           std::to_string(limit.rlim_cur / 1024) + " KiB, ulimit -l)";
  refused("locking memory (mlockall)", why);
  return Locked::kNo;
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

const char* policy_name(int policy) {
  switch (policy) {
    case SCHED_FIFO: return "SCHED_FIFO";
    case SCHED_RR: return "SCHED_RR";
    case SCHED_BATCH: return "SCHED_BATCH";
    case SCHED_IDLE: return "SCHED_IDLE";
    default: return "SCHED_OTHER";
  }
}

// "3", "0-7", "0-3,6".
std::string cpu_list(const cpu_set_t& set) {
  std::string list;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &set)) continue;
    int last = cpu;
    while (last + 1 < CPU_SETSIZE && CPU_ISSET(last + 1, &set)) ++last;
    if (!list.empty()) list += ',';
    list += std::to_string(cpu);
    if (last > cpu) list += '-' + std::to_string(last);
    cpu = last;
  }
  return list;
}

// One line, before the first period, of what the system granted, read back
// from the system rather than from what was asked.
void say_what_the_run_got(const Run& r) {
  int policy = SCHED_OTHER;
  sched_param param{};
  pthread_getschedparam(pthread_self(), &policy, &param);
  std::string scheduling = policy_name(policy);
  if (policy == SCHED_FIFO || policy == SCHED_RR)
    scheduling += " priority " + std::to_string(param.sched_priority);
  std::string memory = "memory not locked";
  if (r.locked == Locked::kAll) {
    memory = "memory locked";
  } else if (r.locked == Locked::kAsMapped) {
    rlimit limit{};
    getrlimit(RLIMIT_MEMLOCK, &limit);
    memory = "memory locked as mapped at start (not later allocations: limit " +
             std::to_string(limit.rlim_cur / 1024) + " KiB)";
  }
  cpu_set_t set;
  CPU_ZERO(&set);
  std::string cpus = "CPU unknown";
  if (pthread_getaffinity_np(pthread_self(), sizeof set, &set) == 0)
    cpus = CPU_COUNT(&set) == 1 ? "CPU " + cpu_list(set) : "CPUs " + cpu_list(set) + " (not pinned)";
  std::fprintf(stderr, "real-time: running with %s, %s, %s, %s, period %.9g us\n", scheduling.c_str(),
               memory.c_str(), cpus.c_str(),
               r.dma_latency_fd >= 0 ? "cpu_dma_latency held at 0" : "cpu_dma_latency not held",
               r.settings.tsamp * 1e6);
}

// The recording block that writes `path`, or null. Paths are compared as
// files where both exist (a link or another spelling of the same file) and
// by their absolute form otherwise.
const orvel_block_info* recording_writing(const char* path) {
  namespace fs = std::filesystem;
  const orvel_model_table* table = orvel_get_model_table();
  if (table == nullptr) return nullptr;
  std::error_code ec;
  const fs::path timing = fs::weakly_canonical(fs::absolute(path, ec), ec);
  struct stat timing_stat {};
  const bool timing_exists = ::stat(path, &timing_stat) == 0;
  for (int b = 0; b < table->nblocks; ++b) {
    const orvel_block_info& info = table->blocks[b];
    if (info.type == nullptr || std::strcmp(info.type, "toFile") != 0) continue;
    const std::string file = std::string(info.str != nullptr ? info.str : "") + ".csv";
    struct stat file_stat {};
    if (timing_exists && ::stat(file.c_str(), &file_stat) == 0) {
      if (file_stat.st_dev == timing_stat.st_dev && file_stat.st_ino == timing_stat.st_ino) return &info;
      continue;
    }
    if (fs::weakly_canonical(fs::absolute(file, ec), ec) == timing) return &info;
  }
  return nullptr;
}

// Created before the run, written after it. A FIFO is opened without
// waiting for a reader: the run must not hang on a file it writes only at
// the end.
std::FILE* open_timing_file(const char* path) {
  if (const orvel_block_info* rec = recording_writing(path)) {
    std::fprintf(stderr,
                 "real-time: the timing file \"%s\" is the recording of block \"%s\": give -T "
                 "another file\n",
                 path, rec->name != nullptr ? rec->name : "");
    return nullptr;
  }
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error = errno;
    std::fprintf(stderr, "real-time: cannot create the timing file \"%s\": %s%s\n", path,
                 std::strerror(error), error == ENXIO ? " (a FIFO that no process reads)" : "");
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* f = ::fdopen(fd, "w");
  if (f == nullptr) {
    std::fprintf(stderr, "real-time: cannot create the timing file \"%s\": %s\n", path,
                 std::strerror(errno));
    ::close(fd);
  }
  return f;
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
  if (settings->timing_path != nullptr &&
      (r->timing_file = open_timing_file(settings->timing_path)) == nullptr)
    return -1;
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
  run->locked = lock_memory();
  hold_dma_latency(*run);
  say_what_the_run_got(*run);
  run->pacer->start();
}

extern "C" int orvel_realtime_wait_period(void) {
  return run != nullptr && run->pacer->wait_next() ? 1 : 0;
}

extern "C" void orvel_realtime_period_done(void) {
  if (run != nullptr) run->pacer->work_done();
}

extern "C" int orvel_realtime_finish(void) {
  using namespace orvel::realtime;
  if (run == nullptr) return 0;
  if (run->dma_latency_fd >= 0) ::close(run->dma_latency_fd);
  std::fprintf(stderr, "%s\n", run->pacer->report().c_str());
  int status = 0;
  if (run->timing_file != nullptr) {
    std::uint64_t dropped = 0;
    bool ok = run->pacer->write_timing(run->timing_file, &dropped);
    int write_error = ok ? 0 : errno;
    // A buffered write fails only when the buffer is flushed, here.
    if (std::fclose(run->timing_file) != 0 && ok) {
      ok = false;
      write_error = errno;
    }
    if (!ok) {
      std::fprintf(stderr, "real-time: writing the timing file \"%s\" failed: %s\n",
                   run->settings.timing_path, std::strerror(write_error));
      status = -1;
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
  return status;
}
