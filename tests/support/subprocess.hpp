// Runs a program as a child process and collects what it wrote, for tests of
// whole model programs (exit status, exact standard output and error).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvel_test {

struct ProgramResult {
  int exit_status = -1;  // exit code, or -1 when the child died of a signal
  int term_signal = 0;   // signal that ended the child, 0 when it exited
  std::string out;       // standard output
  std::string err;       // standard error
};

struct RunOptions {
  std::vector<std::string> env;             // extra NAME=value entries
  std::optional<std::string> working_dir;   // directory to run in
  double timeout_seconds = 60;              // the child is killed after this
  int signal_after_output = 0;              // send this signal once stdout holds...
  std::string signal_when_out_contains;     // ...this text
};

// argv[0] is the program path. Never throws on a failing program; a child
// that cannot be started gives exit_status 127.
ProgramResult run_program(const std::vector<std::string>& argv, const RunOptions& options = {});

}  // namespace orvel_test
