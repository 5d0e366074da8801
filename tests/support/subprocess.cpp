/*
 * Forks a child whose standard output and error go into two pipes, then drains both from one poll
 * loop, so a child that fills one pipe is not stuck while the parent waits on the other. The loop
 * ends when both pipes reach end of file or the deadline passes. Only then is the child reaped and
 * its exit code or signal stored.
 */
#include "subprocess.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace orvel_test {
namespace {

// A monotonic clock keeps the deadline unaffected by changes to the system time.
double now_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

[[noreturn]] void exec_child(const std::vector<std::string>& argv, const RunOptions& o, int out_fd,
                             int err_fd) {
  dup2(out_fd, STDOUT_FILENO);
  dup2(err_fd, STDERR_FILENO);
  int devnull = open("/dev/null", O_RDONLY);
  if (devnull >= 0) dup2(devnull, STDIN_FILENO);
  // _exit skips the exit handlers and stdio buffers inherited from the test process, which would
  // otherwise run or be flushed a second time.
  if (o.working_dir && chdir(o.working_dir->c_str()) != 0) _exit(127);
  // putenv keeps the pointer it is given, hence the strdup; the copy lasts until execv replaces
  // the process.
  for (const auto& kv : o.env) putenv(strdup(kv.c_str()));
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execv(args[0], args.data());
  _exit(127);
}

}  // namespace

ProgramResult run_program(const std::vector<std::string>& argv, const RunOptions& options) {
  ProgramResult result;
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0) return result;
  if (pipe(err_pipe) != 0) {
    close(out_pipe[0]);
    close(out_pipe[1]);
    return result;
  }
  pid_t pid = fork();
  if (pid == 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    exec_child(argv, options, out_pipe[1], err_pipe[1]);
  }
  // While the parent held these write ends open, the reads below would never see end of file.
  close(out_pipe[1]);
  close(err_pipe[1]);

  const double deadline = now_seconds() + options.timeout_seconds;
  bool signalled = false;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_fds = 2;
  while (open_fds > 0 && pid > 0) {
    const double left = deadline - now_seconds();
    if (left <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    // The added millisecond makes up for truncation: with 0.0004 s left the timeout is 1 ms, not
    // 0, which would spin.
    if (poll(fds, 2, static_cast<int>(left * 1000) + 1) < 0) break;
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || (fds[k].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      char buf[65536];
      ssize_t n = read(fds[k].fd, buf, sizeof buf);
      if (n <= 0) {
        close(fds[k].fd);
        // poll ignores negative descriptors, so a finished pipe drops out while the other is still
        // read.
        fds[k].fd = -1;
        --open_fds;
      } else {
        (k == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
      }
    }
    // The search covers all output so far, so text split across two reads is still found.
    if (!signalled && options.signal_after_output != 0 &&
        result.out.find(options.signal_when_out_contains) != std::string::npos) {
      kill(pid, options.signal_after_output);
      signalled = true;
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0) close(f.fd);

  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid) {
    if (WIFEXITED(status)) {
      result.exit_status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      result.term_signal = WTERMSIG(status);
    }
  }
  return result;
}

}  // namespace orvel_test
