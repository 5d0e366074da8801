/*
 * Runs one child program at a time and gathers its standard output and error, merged through one
 * pipe. start forks and launches a reader thread; collect, on that thread, drains the pipe, reaps
 * the child and publishes its status. The mutex guards the pid, status, running flag and output,
 * so they can be queried while the child runs.
 */
#include "job.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace orvel::studio {

namespace {
// The page shows the tail; a program that prints without end must not
// exhaust the studio's memory.
constexpr std::size_t kOutputCap = 1 << 20;
}  // namespace

Job::~Job() {
  // The reader must be joined before its std::thread is destroyed, or the process would terminate.
  if (running()) stop(500);
  wait();
}

bool Job::start(const std::vector<std::string>& argv, const std::string& directory) {
  wait();  // a previous program's reader is joined first
  int pipe_fds[2];
  // Close-on-exec keeps both pipe ends out of the launched program; the copies dup2 makes onto its
  // standard streams do survive.
  if (argv.empty() || pipe2(pipe_fds, O_CLOEXEC) != 0) return false;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    return false;
  }
  if (pid == 0) {
    setpgid(0, 0);  // its own group, so a stop reaches the tools it starts
    dup2(pipe_fds[1], STDOUT_FILENO);
    dup2(pipe_fds[1], STDERR_FILENO);
    const int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd >= 0) dup2(null_fd, STDIN_FILENO);
    // A signal mask survives exec, so one blocked in the studio would stay blocked in the program,
    // SIGINT from stop included.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (!directory.empty() && chdir(directory.c_str()) != 0) {
      dprintf(STDERR_FILENO, "cannot enter %s: %s\n", directory.c_str(), std::strerror(errno));
      _exit(127);
    }
    execvp(args[0], args.data());
    dprintf(STDERR_FILENO, "cannot run %s: %s\n", args[0], std::strerror(errno));
    _exit(127);
  }
  // The parent's write end must go, or the reader would never see end of file.
  close(pipe_fds[1]);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pid_ = pid;
    status_ = -1;
    running_ = true;
    output_.clear();
  }
  reader_ = std::thread([this, fd = pipe_fds[0]] { collect(fd); });
  return true;
}

void Job::collect(int fd) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    std::lock_guard<std::mutex> lock(mutex_);
    // Reading goes on past the cap, since a child facing a full pipe would block.
    if (output_.size() < kOutputCap) output_.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  int raw = 0;
  pid_t pid;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pid = pid_;
  }
  while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // An exit code is passed on as it is; death by signal 9 gives 128 + 9 = 137.
  status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  running_ = false;
}

void Job::stop(int grace_ms) {
  pid_t pid;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!running_) return;
    pid = pid_;
  }
  // A negative pid addresses the whole process group. The lock is already released, because
  // collect needs it to clear the running flag this loop polls.
  kill(-pid, SIGINT);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(grace_ms);
  while (running() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (running()) kill(-pid, SIGKILL);
}

int Job::wait() {
  // The joinable test allows repeated calls, and calls before any start.
  if (reader_.joinable()) reader_.join();
  return status();
}

bool Job::running() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_;
}

int Job::status() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return status_;
}

std::string Job::output() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return output_;
}

int run_to_end(const std::vector<std::string>& argv, const std::string& directory,
               std::string& output) {
  Job job;
  if (!job.start(argv, directory)) {
    output = "cannot start " + (argv.empty() ? std::string("a program") : argv[0]) + "\n";
    // Matches the code the child exits with when exec fails.
    return 127;
  }
  const int status = job.wait();
  output = job.output();
  return status;
}

}  // namespace orvel::studio
