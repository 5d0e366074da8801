// Recorder: one CSV file per record, named after the record's text (plot1
// gives plot1.csv in the working directory). A header row names the columns
// (time, u1, u2, ..., or with intPar[0] = 1 the input signals' names from
// the model's table); each output call appends the model time and the input
// values, each written as the shortest text that reads back as the same
// double. Rows collect in a buffer that is written out when full and at end,
// so a period costs no system call.
//
// Formatting is most of a row's cost, so text is made once and reused: the
// model time once per period for all recorders, and an input's text for as
// long as its value stays the same. A cap on the bytes of each file
// (orvel_recording.h) completes and closes a recording that reaches it.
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

#include "blocks.h"
#include "model_table.h"
#include "block_io.hpp"
#include "block_params.hpp"
#include "orvel_recording.h"

namespace {

// Longest shortest-round-trip text of a double ("-2.2250738585072014e-308")
// plus its separator, with room to spare.
constexpr std::size_t kFieldChars = 32;
constexpr std::size_t kBufferBytes = 64 * 1024;

// Where a value's text was last written into a recording's buffer, and for
// which value. While the value stays the same and no buffer has been given
// up since (written out, moved or freed), the next row copies that text
// instead of making it again.
struct Column {
  unsigned long long bits = 0;
  const char* last = nullptr;   // null: no text to copy
  unsigned long generation = 0;  // buffer_generation when `last` was written
  unsigned char length = 0;
};

// Counts the buffers given up by any recording: text written before may then
// be gone. Recordings give up a buffer once per 64 KiB, so text is rarely
// made again for that reason. Only the model loop records.
unsigned long buffer_generation = 0;

// The model time is the same for every recorder of a period: the first to
// record makes its text, the others copy it from that recorder's buffer.
Column time_column;

// Writes the text of v at p (room for kFieldChars bytes) and returns its end.
// Copies are whole-width, a fixed size the compiler turns into a few moves:
// the window of the text copied lay inside a buffer when it was written, and
// it may reach past the bytes wanted into the row being written, hence
// memmove.
char* put(char* p, Column& c, double v) {
  unsigned long long b;
  std::memcpy(&b, &v, sizeof b);
  char* end;
  if (c.last != nullptr && b == c.bits && c.generation == buffer_generation) {
    std::memmove(p, c.last, kFieldChars);
    end = p + c.length;
  } else {
    end = std::to_chars(p, p + kFieldChars, v, std::chars_format::general).ptr;
    c.bits = b;
    c.length = static_cast<unsigned char>(end - p);
    c.generation = buffer_generation;
  }
  c.last = p;
  return end;
}

class Recording {
 public:
  Recording(std::vector<char> path, int fd, int columns, unsigned long long cap)
      : path_(std::move(path)),
        fd_(fd),
        cap_(cap),
        row_max_(kFieldChars * (static_cast<std::size_t>(columns) + 1)),
        buffer_(std::max(kBufferBytes, 2 * row_max_)),
        columns_(static_cast<std::size_t>(columns)) {}
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;
  ~Recording() { close(); }

  void text(const char* s) {
    const std::size_t n = std::strlen(s);
    if (closed_) return;
    if (!fits(n)) return reach_cap();
    if (n > buffer_.size() - used_) flush();
    if (n > buffer_.size() - used_) {
      buffer_.resize(used_ + n);
      ++buffer_generation;  // the buffer may have moved
    }
    std::memcpy(buffer_.data() + used_, s, n);
    used_ += n;
  }

  void row(double t, python_block* b) {
    if (closed_) return;
    if (buffer_.size() - used_ < row_max_) flush();
    // A field of at most 24 characters (and its separator) starts at most
    // 25 bytes further on per field: with row_max_ bytes free, every
    // whole-width copy stays inside the buffer.
    char* const start = buffer_.data() + used_;
    char* p = put(start, time_column, t);
    for (int i = 0; i < b->nin; ++i) {
      *p++ = ',';
      p = put(p, columns_[static_cast<std::size_t>(i)], orvel::in(b, i));
    }
    *p++ = '\n';
    const auto n = static_cast<std::size_t>(p - start);
    if (!fits(n)) return reach_cap();  // the row is left out whole
    used_ += n;
  }

 private:
  // Whether n more bytes keep the file within the cap.
  bool fits(std::size_t n) const { return cap_ == 0 || n <= cap_ - accepted_ - used_; }

  // The recording ends here, complete up to its last whole row; said once.
  void reach_cap() {
    close();
    std::fprintf(stderr,
                 "toFile: \"%s\" reached the recording cap of %llu bytes: recording completed "
                 "and closed, the run goes on\n",
                 path_.data(), cap_);
  }

  void close() {
    if (closed_) return;
    flush();
    closed_ = true;
    if (::close(fd_) != 0) report_failure();
  }

  void flush() {
    const char* p = buffer_.data();
    std::size_t left = used_;
    accepted_ += used_;
    used_ = 0;
    ++buffer_generation;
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
  // Said once; the rest of the recording is dropped, the run goes on and
  // ends with a status that says the recording is incomplete.
  void report_failure() {
    if (failed_) return;
    failed_ = true;
    std::fprintf(stderr, "toFile: writing \"%s\" failed: %s\n", path_.data(), std::strerror(errno));
    orvel_recording_note_write_failure();
  }

  std::vector<char> path_;  // zero-terminated
  int fd_;
  unsigned long long cap_;         // bytes the file may hold, 0 for no cap
  unsigned long long accepted_ = 0;  // bytes handed to the file so far
  std::size_t row_max_;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
  std::vector<Column> columns_;  // last text of each input
  bool failed_ = false;
  bool closed_ = false;
};

Recording* recording(python_block* b) { return static_cast<Recording*>(b->ptrPar); }

void inout(python_block* b) {
  if (Recording* r = recording(b)) r->row(get_run_time(), b);
}

// The name of the signal an input reads, from the model's table; null
// without a table or for an address it does not list.
const char* signal_name(const void* address) {
  const orvel_model_table* t = orvel_get_model_table();
  for (int k = 0; t != nullptr && k < t->nsignals; ++k)
    if (t->signals[k].address == address) return t->signals[k].name;
  return nullptr;
}

// Appends a CSV field: quoted, with doubled quotes, where a comma, quote or
// line break would split it.
void append_csv_field(std::vector<char>& out, const char* text) {
  const bool quote = std::strpbrk(text, ",\"\r\n") != nullptr;
  if (quote) out.push_back('"');
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == '"') out.push_back('"');
    out.push_back(*c);
  }
  if (quote) out.push_back('"');
}

// "time,u1,u2,...", or with intPar[0] = 1 the names of the input signals;
// NUL-terminated.
std::vector<char> header_text(const python_block* b) {
  const bool by_name = b->intParNum >= 1 && b->intPar[0] == 1;
  std::vector<char> header = {'t', 'i', 'm', 'e'};
  for (int i = 0; i < b->nin; ++i) {
    header.push_back(',');
    if (const char* name = by_name ? signal_name(b->u[i]) : nullptr) {
      append_csv_field(header, name);
    } else {
      char column[16];
      std::snprintf(column, sizeof column, "u%d", i + 1);
      append_csv_field(header, column);
    }
  }
  header.push_back('\n');
  header.push_back('\0');
  return header;
}

// A record that cannot be created fails the start: a run without its
// recording would look like a success and leave nothing behind.
ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (recording(b)) return;
  const char* name = b->str != nullptr ? b->str : "";
  std::vector<char> path(std::strlen(name) + sizeof ".csv");
  std::snprintf(path.data(), path.size(), "%s.csv", name);
  const int fd = ::open(path.data(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    // The reason is the stop request's message: the main program prints it,
    // an exported unit logs it for its importer.
    orvel::params::refuse(b, "toFile", "cannot create \"%s\": %s", path.data(),
                          std::strerror(errno));
    return;
  }
  auto* r = new Recording(std::move(path), fd, b->nin, orvel_recording_cap());
  // The header goes in as one piece: under a cap it is kept whole or not at all.
  r->text(header_text(b).data());
  b->ptrPar = r;
}

void end(python_block* b) {
  delete recording(b);
  b->ptrPar = nullptr;
}

}  // namespace

extern "C" void toFile(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
