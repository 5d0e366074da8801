// Runs a piece of a test in a forked child, for blocks that end the process:
// exit status and what the child wrote on standard output and error.
#pragma once

#include <functional>
#include <string>

namespace orvel_test {

struct ChildResult {
  int exit_status = -1;  // exit code, -1 when the child died of a signal
  int term_signal = 0;   // signal that ended the child, 0 when it exited
  std::string out;
  std::string err;
};

// The child runs `body` and exits with status 0 if body returns. Call only
// while the test runs no threads of its own. A child still running after
// `timeout_seconds` is killed.
ChildResult run_in_child(const std::function<void()>& body, double timeout_seconds = 20);

}  // namespace orvel_test
