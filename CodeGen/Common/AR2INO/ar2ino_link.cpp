// The link's shared state, its reader and sending through it.
#include "ar2ino_link.hpp"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "block_params.hpp"
#include "env_text.hpp"
#include "open_failure.hpp"
#include "device_write.hpp"
#include "reader_thread.hpp"
#include "serial_open.hpp"

namespace orvel::ar2ino {
std::atomic<int> fdSerial{0};
unsigned char BuffOut[kRequestSize];
unsigned char BuffIn[kAnswerSize];
std::atomic<std::int32_t> pins[kPinCount];
}  // namespace orvel::ar2ino
// Both threads write pins without a lock: each entry a single aligned word.
static_assert(std::atomic<std::int32_t>::is_always_lock_free);
static_assert(sizeof(pins) == sizeof(std::int32_t) * orvel::ar2ino::kPinCount);

namespace orvel::ar2ino {
namespace {

// Written by the model thread at init, read by the reader.
std::atomic<PinRole> roles[kPinCount];

struct Link {
  std::string path;
  DeviceWriter writer{""};
  bool gone = false;    // a write failed: said once, nothing more is sent
  ReaderThread reader;  // last member: stopped before the others go
};

Link& link() {
  static Link l;  // destroyed at exit: a reader still running is joined then
  return l;
}

void read_answers(ReaderThread& reader, int fd, const char* path) {
  for (;;) {
    const ReaderThread::Wait w = reader.wait_readable(fd);
    if (w == ReaderThread::Wait::kStop) return;
    if (w == ReaderThread::Wait::kGone) {
      report_device_gone("ar2inoSetup", path, 0);
      return;
    }
    const ssize_t got = read(fd, BuffIn, kAnswerSize);
    if (read_says_gone(got, errno)) {
      report_device_gone("ar2inoSetup", path, got < 0 ? errno : 0);
      return;
    }
    const auto answer = parse_answer(BuffIn, got);
    if (answer && answer_plausible(*answer, roles[answer->pin].load(std::memory_order_relaxed)))
      pins[answer->pin].store(answer->value);
  }
}

}  // namespace

bool open_link(python_block* setup, const speed_t* speed) {
  Link& l = link();
  l.reader.stop();  // a reader of an earlier set-up reads no more
  if (!env_text(setup->str, l.path)) return false;
  l.writer = DeviceWriter(l.path.c_str());
  l.gone = false;
  std::string error;
  const int fd = open_serial_line(
      l.path, [speed](termios& t) { if (speed != nullptr) configure_link(t, *speed); }, error);
  if (fd < 0) {
    std::fputs(" Error opening USB\n", stderr);
    report_start_failure(setup, "ar2inoSetup", error);
    fail_start(1);
    return false;
  }
  fdSerial.store(fd);
  return true;
}

void start_reader() {
  Link& l = link();
  l.reader.stop();
  // Answers left on the line by an earlier run would be read as this run's
  // first readings.
  tcflush(fdSerial.load(), TCIFLUSH);
  const int fd = fdSerial.load();
  const char* path = l.path.c_str();
  if (const int rc = l.reader.start([fd, path](ReaderThread& r) { read_answers(r, fd, path); });
      rc != 0)
    std::fprintf(stderr, "ar2inoSetup: reader thread not started (%s), no answer is read\n",
                 std::strerror(rc));
}

void stop_reader() { link().reader.stop(); }

bool check_io_block(python_block* b, const char* block_name, Layout layout) {
  const params::Checks check{b, block_name, params::Wording::kSentence};
  if (!check.real_count_at_least(layout.reals) || !check.int_count_at_least(layout.ints) ||
      !check.inputs_at_least(layout.inputs) || !check.outputs_at_least(layout.outputs))
    return false;
  const int pin = b->intPar[0];
  if (pin_in_range(pin)) return true;
  params::refuse(b, block_name, "pin %d is outside 0 ... %d", pin, kPinCount - 1);
  return false;
}

void send_request(const char* block, unsigned char command, int pin, std::int16_t value) {
  Link& l = link();
  if (l.gone) return;
  fill_request(BuffOut, command, pin, value);
  if (l.writer.write_all(block, fdSerial.load(), BuffOut, kRequestSize) ==
      DeviceWriter::Result::kFailed) {
    l.gone = true;
    std::fprintf(stderr, "%s: device %s is gone (%s), nothing more is sent to the board\n", block,
                 l.path.c_str(), std::strerror(errno));
  }
}

void note_role(int pin, PinRole role) { roles[pin].store(role, std::memory_order_relaxed); }

void send_pin_mode(const char* block, int pin, std::int16_t mode, PinRole role) {
  note_role(pin, role);
  send_request(block, kSetMode, pin, mode);
  usleep(50000);
}

void output_step(const char* block, int pin, unsigned char command, std::int16_t value) {
  if (pins[pin].load() == value) return;
  pins[pin].store(value);
  send_request(block, command, pin, value);
}

void output_end(const char* block, int pin, unsigned char command) {
  pins[pin].store(0);
  send_request(block, command, pin, 0);
}

}  // namespace orvel::ar2ino
