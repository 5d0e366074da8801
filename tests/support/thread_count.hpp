// Threads of the test process, for tests that a block's background reader
// is started at init and joined at end (no thread outlives its block).
#pragma once

#include <dirent.h>

#include <sys/types.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>

namespace orvel_test {

// Whether thread `tid` of this process is past its last user-space
// instruction. The kernel marks a thread exiting before it wakes the thread
// that joins it, but lists it under /proc/self/task until some time later:
// counting the listed threads raced with a join that had returned.
inline bool thread_is_exiting(const char* tid) {
  constexpr unsigned kExiting = 0x4;  // PF_EXITING in the stat flags
  std::FILE* f = std::fopen(("/proc/self/task/" + std::string(tid) + "/stat").c_str(), "r");
  if (f == nullptr) return true;  // gone already
  char line[1024] = {};
  const bool read = std::fgets(line, sizeof line, f) != nullptr;
  std::fclose(f);
  const std::string stat = line;
  const auto end_of_name = stat.rfind(')');
  unsigned flags = 0;
  // After the name: state, ppid, pgrp, session, tty_nr, tpgid, flags.
  if (!read || end_of_name == std::string::npos ||
      std::sscanf(stat.c_str() + end_of_name + 1, " %*c %*d %*d %*d %*d %*d %u", &flags) != 1)
    return true;
  return (flags & kExiting) != 0;
}

inline int threads_of_this_process() {
  // The thread sanitizer starts a thread of its own when the process first
  // starts one; a thread started and joined first keeps it out of the counts
  // a test compares.
  static const bool settled = [] {
    std::thread([] {}).join();
    return true;
  }();
  (void)settled;
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (const dirent* e = readdir(d))
      if (e->d_name[0] != '.' && !thread_is_exiting(e->d_name)) ++n;
    closedir(d);
  }
  return n;
}

// Ids of the threads of this process that are not exiting: a thread a call
// started is the one in the set after it that was not in the set before.
inline std::set<pid_t> thread_ids_of_this_process() {
  std::set<pid_t> ids;
  if (DIR* d = opendir("/proc/self/task")) {
    while (const dirent* e = readdir(d))
      if (e->d_name[0] != '.' && !thread_is_exiting(e->d_name))
        ids.insert(static_cast<pid_t>(std::atol(e->d_name)));
    closedir(d);
  }
  return ids;
}

}  // namespace orvel_test
