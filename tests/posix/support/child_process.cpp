/*
 * Runs a test body in a forked child whose standard output and error go into two pipes. The parent
 * drains both pipes until the child closes them or the deadline passes, then reaps the child and
 * splits its wait status into exit code or signal.
 */
#include "child_process.hpp"

#include "fake_services.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace orvel_test {
namespace {

double now_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace

ChildResult run_in_child(const std::function<void()>& body, double timeout_seconds) {
  ChildResult result;
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return result;
  // Nothing buffered in the parent may be written twice by the child.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    close(out_pipe[0]);
    close(err_pipe[0]);
    body();
    exit_if_stopped();  // the child stands for the model program
    std::fflush(stdout);
    std::fflush(stderr);
    // _exit skips the exit handlers and static destructors copied from the parent; it flushes no
    // stdio either, hence the two flushes before it.
    _exit(0);
  }
  // While the parent held a write end, read would never report end of file.
  close(out_pipe[1]);
  close(err_pipe[1]);

  const double deadline = now_seconds() + timeout_seconds;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_fds = 2;
  while (open_fds > 0) {
    const double left = deadline - now_seconds();
    if (left <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    // Rounds up: 0.4 ms left becomes a 1 ms wait, not a busy loop of zero waits.
    if (poll(fds, 2, static_cast<int>(left * 1000) + 1) < 0) break;
    for (auto& fd : fds) {
      if (fd.fd < 0 || (fd.revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      char buf[4096];
      const ssize_t n = read(fd.fd, buf, sizeof buf);
      if (n <= 0) {
        close(fd.fd);
        // poll skips negative descriptors.
        fd.fd = -1;
        --open_fds;
      } else {
        (&fd == &fds[0] ? result.out : result.err).append(buf, static_cast<size_t>(n));
      }
    }
  }
  for (auto& fd : fds)
    if (fd.fd >= 0) close(fd.fd);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) result.term_signal = WTERMSIG(status);
  return result;
}

}  // namespace orvel_test
