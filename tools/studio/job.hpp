// A program the studio runs for the page (cmake, the model program): started
// without a shell from an argument list, its standard output and error
// collected for the page, stopped with SIGINT and then SIGKILL.
#pragma once

#include <sys/types.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvel::studio {

class Job {
 public:
  Job() = default;
  ~Job();
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  // False (and the reason in the output) when the program cannot start.
  bool start(const std::vector<std::string>& argv, const std::string& directory);
  // SIGINT to the program's process group, SIGKILL after `grace_ms`.
  void stop(int grace_ms = 2000);
  // Waits for the program to end; its exit status (128 + signal when killed).
  int wait();

  bool running() const;
  int status() const;           // -1 while running or never started
  std::string output() const;   // everything it printed so far (capped)

 private:
  void collect(int fd);

  mutable std::mutex mutex_;
  pid_t pid_ = -1;
  int status_ = -1;
  bool running_ = false;
  std::string output_;
  std::thread reader_;
};

// Runs a program to its end; its status, and its output in `output`.
int run_to_end(const std::vector<std::string>& argv, const std::string& directory,
               std::string& output);

}  // namespace orvel::studio
