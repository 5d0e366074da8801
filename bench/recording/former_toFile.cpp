// The recorder as it was before its text was reused (every field made
// afresh by std::to_chars), kept as it was apart from this note and its
// name, so that the benchmark sets before and after side by side in one run.
//
// Recorder: one CSV file per record, named after the record's text (plot1
// gives plot1.csv in the working directory). A header row names the columns
// (time, u1, u2, ...); each output call appends the model time and the input
// values, each written as the shortest text that reads back as the same
// double. Rows collect in a buffer that is written out when full and at end,
// so a period costs no system call.
//
// Text is kept in plain char buffers: std::string members would be emitted
// here out of line, and another program's link could then pull this member
// (and its need of get_run_time) in for them.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "block_io.hpp"

namespace {

// Longest shortest-round-trip text of a double ("-2.2250738585072014e-308")
// plus its separator, with room to spare.
constexpr std::size_t kFieldChars = 32;
constexpr std::size_t kBufferBytes = 64 * 1024;

class Recording {
 public:
  Recording(std::vector<char> path, int fd, int columns)
      : path_(std::move(path)),
        fd_(fd),
        row_max_(kFieldChars * (static_cast<std::size_t>(columns) + 1)),
        buffer_(std::max(kBufferBytes, 2 * row_max_)) {}
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;
  ~Recording() {
    flush();
    if (::close(fd_) != 0) report_failure();
  }

  void text(const char* s) {
    const std::size_t n = std::strlen(s);
    if (n > buffer_.size() - used_) flush();
    if (n > buffer_.size() - used_) buffer_.resize(used_ + n);
    std::memcpy(buffer_.data() + used_, s, n);
    used_ += n;
  }

  void row(double t, python_block* b) {
    if (buffer_.size() - used_ < row_max_) flush();
    char* p = buffer_.data() + used_;
    char* const end = buffer_.data() + buffer_.size();
    p = std::to_chars(p, end, t, std::chars_format::general).ptr;
    for (int i = 0; i < b->nin; ++i) {
      *p++ = ',';
      p = std::to_chars(p, end, orvel::in(b, i), std::chars_format::general).ptr;
    }
    *p++ = '\n';
    used_ = static_cast<std::size_t>(p - buffer_.data());
  }

 private:
  void flush() {
    const char* p = buffer_.data();
    std::size_t left = used_;
    used_ = 0;
    while (left > 0 && !failed_) {
      const ssize_t n = ::write(fd_, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        report_failure();
        return;
      }
      p += n;
      left -= static_cast<std::size_t>(n);
    }
  }
  // Said once; the rest of the recording is dropped, the run goes on.
  void report_failure() {
    if (failed_) return;
    failed_ = true;
    std::fprintf(stderr, "toFile: writing \"%s\" failed: %s\n", path_.data(), std::strerror(errno));
  }

  std::vector<char> path_;  // zero-terminated
  int fd_;
  std::size_t row_max_;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
  bool failed_ = false;
};

Recording* recording(python_block* b) { return static_cast<Recording*>(b->ptrPar); }

void inout(python_block* b) {
  if (Recording* r = recording(b)) r->row(get_run_time(), b);
}

// A record that cannot be created ends the program: a run without its
// recording would look like a success and leave nothing behind.
void init(python_block* b) {
  if (recording(b)) return;
  std::vector<char> path(std::strlen(b->str) + sizeof ".csv");
  std::snprintf(path.data(), path.size(), "%s.csv", b->str);
  const int fd = ::open(path.data(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    std::fprintf(stderr, "toFile: cannot create \"%s\": %s\n", path.data(), std::strerror(errno));
    std::exit(1);
  }
  auto* r = new Recording(std::move(path), fd, b->nin);
  r->text("time");
  for (int i = 1; i <= b->nin; ++i) {
    char column[16];
    std::snprintf(column, sizeof column, ",u%d", i);
    r->text(column);
  }
  r->text("\n");
  b->ptrPar = r;
}

void end(python_block* b) {
  delete recording(b);
  b->ptrPar = nullptr;
}

}  // namespace

namespace orvel_bench {
void former_toFile(int flag, python_block* block);
}

void orvel_bench::former_toFile(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
