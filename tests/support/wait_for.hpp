// Waiting for what a test can observe of the code under test, never for a
// quiet period: a condition that becomes true, a thread blocked where the
// code waits, the bytes a thread has read. Time bounds only the failure.
#pragma once

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace orvel_test {

template <typename Condition>
bool becomes_true(Condition c, std::chrono::milliseconds bound = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!c()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The kernel's id of the calling thread, for the functions below.
inline pid_t this_thread_id() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// The system call thread `tid` of process `pid` is blocked in, or -1 while
// it runs. A thread that runs only non-blocking steps blocks only where the
// code under test waits: poll for room on a full line, futex for an answer.
inline long blocked_in_call(pid_t tid, pid_t pid = ::getpid()) {
  const std::string path =
      "/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/syscall";
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return -1;
  long call = -1;
  if (std::fscanf(f, "%ld", &call) != 1) call = -1;  // "running"
  std::fclose(f);
  return call;
}

// Whether the thread waits in poll: for the writers of a device line, that
// the line is full and the write waits for room.
inline bool waits_in_poll(pid_t tid, pid_t pid = ::getpid()) {
  const long call = blocked_in_call(tid, pid);
#ifdef SYS_poll
  if (call == SYS_poll) return true;
#endif
  return call == SYS_ppoll;
}

// Bytes thread `tid` of this process has read so far, by any read call.
inline long long bytes_read_by(pid_t tid) {
  const std::string path = "/proc/self/task/" + std::to_string(tid) + "/io";
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return -1;
  long long n = -1;
  if (std::fscanf(f, "rchar: %lld", &n) != 1) n = -1;
  std::fclose(f);
  return n;
}

}  // namespace orvel_test
