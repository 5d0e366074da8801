// Threads of the test process, for tests that a block's background reader
// is started at init and joined at end (no thread outlives its block).
#pragma once

#include <dirent.h>

#include <thread>

namespace orvel_test {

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
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

}  // namespace orvel_test
