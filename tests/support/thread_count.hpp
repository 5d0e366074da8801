// Threads of the test process, for tests that a block's background reader
// is started at init and joined at end (no thread outlives its block).
#pragma once

#include <dirent.h>

namespace orvel_test {

inline int threads_of_this_process() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (const dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

}  // namespace orvel_test
