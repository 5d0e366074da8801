/*
 * Lets block code run under test while its output, its simulator calls and the way it ends stay
 * observable. Output is captured at descriptor level: standard output and error are pointed at
 * temporary files, which are read back later. Code that may end the process runs in a forked
 * child, and the parent reads the child's files after waiting for it. One flag links a requested
 * allocation failure to the replaced nothrow operator new, and the fixture resets simulator and
 * registry around a test.
 */
#include "comedi_test_support.hpp"

#include "fake_services.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {
bool allocation_fails = false;
int calls_fd = -1;  // where a child leaves its calls when it ends

// Serves both ways a child can end: atexit runs it when the body calls exit, and run_in_child
// calls it directly before _exit, which skips atexit handlers.
void write_calls_at_exit() {
  for (const auto& c : comedi_sim::calls()) {
    const std::string line = c + "\n";
    if (write(calls_fd, line.data(), line.size()) < 0) break;
  }
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(text.substr(start, nl - start));
  return lines;
}

// The rewind is needed because a duplicated or inherited descriptor shares its file offset, which
// stands at the end after writing.
std::string read_all(std::FILE* f) {
  std::string s;
  std::rewind(f);
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
  return s;
}
}  // namespace

// The blocks allocate their records with nothrow new; this stand-in behaves
// like the library's own until a test asks for a failure.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (allocation_fails) {
    // Cleared before returning, so one request fails one allocation.
    allocation_fails = false;
    return nullptr;
  }
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}

namespace comedi_test {

void fail_next_allocation() { allocation_fails = true; }

CapturedOutput::CapturedOutput() {
  std::fflush(stdout);
  std::fflush(stderr);
  out_file_ = std::tmpfile();
  err_file_ = std::tmpfile();
  saved_out_ = dup(STDOUT_FILENO);
  saved_err_ = dup(STDERR_FILENO);
  dup2(fileno(out_file_), STDOUT_FILENO);
  dup2(fileno(err_file_), STDERR_FILENO);
}

void CapturedOutput::stop() {
  // A negative saved descriptor means already stopped, so out(), err() and the destructor can each
  // call this without closing anything twice.
  if (saved_out_ < 0) return;
  // Flushed while the descriptors still point at the files; later, buffered text would land on the
  // restored streams.
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(saved_out_, STDOUT_FILENO);
  dup2(saved_err_, STDERR_FILENO);
  close(saved_out_);
  close(saved_err_);
  saved_out_ = saved_err_ = -1;
  out_ = read_all(out_file_);
  err_ = read_all(err_file_);
  std::fclose(out_file_);
  std::fclose(err_file_);
}

CapturedOutput::~CapturedOutput() { stop(); }

ChildResult run_in_child(const std::function<void()>& body) {
  // Text still buffered here would be copied by fork and turn up in the child's captured output.
  std::fflush(stdout);
  std::fflush(stderr);
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  std::FILE* calls = std::tmpfile();
  ChildResult r;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fileno(out), STDOUT_FILENO);
    dup2(fileno(err), STDERR_FILENO);
    // The child inherits the calls the parent has already made; they are not the body's.
    comedi_sim::forget_calls();
    calls_fd = fileno(calls);
    std::atexit(write_calls_at_exit);
    body();
    orvel_test::exit_if_stopped();  // the child stands for the model program
    write_calls_at_exit();
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(kReturned);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) {
    ADD_FAILURE() << "could not run the child process";
  } else if (WIFEXITED(status)) {
    r.exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    r.term_signal = WTERMSIG(status);
  }
  r.out = read_all(out);
  r.err = read_all(err);
  r.calls = lines_of(read_all(calls));
  std::fclose(out);
  std::fclose(err);
  std::fclose(calls);
  return r;
}

void ComediTest::SetUp() {
  comedi_sim::reset();
  for (int d = 0; d < orvel::comedi::kRegistryDevices; ++d) {
    ComediDev[d] = nullptr;
    ComediDev_InUse[d] = ComediDev_AIInUse[d] = ComediDev_AOInUse[d] = 0;
    ComediDev_DIOInUse[d] = ComediDev_CNTInUse[d] = 0;
  }
}

void ComediTest::TearDown() { comedi_sim::reset(); }

comedi_sim::Board full_board() {
  using comedi_sim::Subdevice;
  comedi_sim::Board b;
  b.name = "sim_ni_6221";
  // The order of this list fixes the subdevice numbers and must match the constants in namespace
  // board: AO is 1, COUNTER is 3.
  b.subdevices = {
      Subdevice{COMEDI_SUBD_AI,
                16,
                65535,
                {{-10.0, 10.0, UNIT_volt},
                 {-5.0, 5.0, UNIT_volt},
                 {0.0, 0.0, UNIT_volt},
                 {5.0, -5.0, UNIT_volt}}},
      Subdevice{COMEDI_SUBD_AO,
                2,
                65535,
                {{-10.0, 10.0, UNIT_volt}, {0.0, 5.0, UNIT_volt}, {2.0, 5.0, UNIT_volt}}},
      Subdevice{COMEDI_SUBD_DIO, 8, 1, {{0.0, 5.0, UNIT_volt}}},
      Subdevice{COMEDI_SUBD_COUNTER, 3, 0xffffffff, {{0.0, 1.0, 0}}},
      Subdevice{COMEDI_SUBD_DI, 4, 1, {{0.0, 5.0, UNIT_volt}}},
      Subdevice{COMEDI_SUBD_DO, 4, 1, {{0.0, 5.0, UNIT_volt}}},
  };
  return b;
}

comedi_sim::Board board_of(std::initializer_list<int> types) {
  comedi_sim::Board b;
  for (int t : types)
    b.subdevices.push_back(comedi_sim::Subdevice{t, 8, 65535, {{-10.0, 10.0, UNIT_volt}}});
  return b;
}

std::vector<std::string> release_calls(const std::vector<std::string>& calls) {
  std::vector<std::string> out;
  for (const auto& c : calls)
    if (c.rfind("comedi_unlock(", 0) == 0 || c.rfind("comedi_close(", 0) == 0) out.push_back(c);
  return out;
}

}  // namespace comedi_test
