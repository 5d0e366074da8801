/*
 * Turns bytes from a serial line into block outputs and packs values for sending. A receiving
 * block opens its line at init and creates a Receiver, whose reader thread waits for bytes, reads
 * them into a frame and stores the decoded values in atomics. The block's output call copies those
 * atomics, so the model step never waits on the line. At the end the Receiver is deleted before
 * its descriptor is closed, since the thread still uses it until joined.
 */
#include "serial_line.hpp"

#include <poll.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "block_io.hpp"
#include "block_params.hpp"
#include "env_text.hpp"
#include "open_failure.hpp"
#include "serial_open.hpp"

namespace orvel::serial {
namespace {

// The reader hands values over without a lock: each one a single word.
static_assert(std::atomic<double>::is_always_lock_free);

// Frames are binary: any byte value may come, so nothing may be translated,
// stripped or dropped on the way in.
constexpr tcflag_t kBinaryInputClear = ISTRIP | INLCR | IGNCR | ICRNL | PARMRK;
constexpr tcflag_t kLineControlClear = PARENB | PARODD | CSTOPB | CRTSCTS;

template <typename Word>
Word little_endian_at(const unsigned char* p) {
  // Each byte is widened to Word before the shift, as the top byte of a 64-bit word moves by 56
  // bits. Bytes 00 00 80 3F give 0x3F800000, which is 1.0 as binary32, whatever the host's byte
  // order.
  Word w = 0;
  for (std::size_t k = 0; k < sizeof(Word); ++k) w |= static_cast<Word>(p[k]) << (8 * k);
  return w;
}

}  // namespace

void configure_receiver(termios& t) {
  cfsetispeed(&t, kLineSpeed);
  t.c_cflag |= CS8 | CREAD | CLOCAL;
  t.c_cflag &= ~kLineControlClear;
  // With software flow control off, the bytes 0x11 and 0x13 arrive as data instead of pausing the
  // line.
  t.c_iflag &= ~(IGNBRK | IXON | IXOFF | IXANY | kBinaryInputClear);
  t.c_oflag = 0;
  t.c_lflag = 0;
  // One byte is enough for a read to return, so a read may yield less than a frame.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 100;
}

void configure_sender(termios& t) {
  cfsetospeed(&t, kLineSpeed);
  t.c_cflag |= CS8 | CLOCAL;
  t.c_cflag &= ~kLineControlClear;
  // Without output processing a 0x0A byte inside a value goes out as it is.
  t.c_oflag = 0;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 100;
}

double double_at(const unsigned char* frame, std::size_t i) {
  return std::bit_cast<double>(little_endian_at<std::uint64_t>(frame + 8 * i));
}

double float_at(const unsigned char* frame, std::size_t i) {
  return std::bit_cast<float>(little_endian_at<std::uint32_t>(frame + 4 * i));
}

void put_float(double v, unsigned char* frame, std::size_t i) {
  // Narrowing to binary32 loses precision beyond about seven digits.
  const auto w = std::bit_cast<std::uint32_t>(static_cast<float>(v));
  for (std::size_t k = 0; k < 4; ++k) frame[4 * i + k] = static_cast<unsigned char>(w >> (8 * k));
}

bool check_line_block(python_block* b, const char* block, int values, const char* ports) {
  // The one integer parameter is needed because intPar[0] later holds the descriptor.
  const params::Checks check{b, block, params::Wording::kSentence};
  if (!check.int_count_at_least(1)) return false;
  if (values >= 1) return true;
  params::refuse(b, block, "%s: expects at least 1, has %d (a frame of no values)", ports, values);
  return false;
}

int open_line(const python_block* b, const char* block, std::string& path,
              void (*configure)(termios&)) {
  // On any failure the result is -1 and the caller leaves ptrPar unset.
  if (!env_text(b->str, path)) return -1;
  std::string error;
  const int fd = open_serial_line(path, configure, error);
  if (fd >= 0) return fd;
  std::fputs(" Error opening USB\n", stderr);
  report_start_failure(b, block, error);
  fail_start(1);
  return -1;
}

Receiver::Receiver(const char* block, std::string path, int fd, int count, std::size_t value_size)
    : block_(block),
      path_(std::move(path)),
      fd_(fd),
      count_(count),
      value_size_(value_size),
      values_(new std::atomic<double>[static_cast<std::size_t>(count)]()) {
  // Without its reader the block can show nothing: said, and the run goes on.
  if (const int rc = reader_.start([this](ReaderThread& r) { run(r); }); rc != 0)
    std::fprintf(stderr, "%s: reader thread not started (%s), outputs stay as they are\n", block_,
                 std::strerror(rc));
}

// The line is closed right after: the reader is joined first.
Receiver::~Receiver() { reader_.stop(); }

void Receiver::run(ReaderThread& reader) {
  std::vector<unsigned char> frame(static_cast<std::size_t>(count_) * value_size_, 0);
  for (;;) {
    const ReaderThread::Wait w = reader.wait_readable(fd_);
    if (w == ReaderThread::Wait::kStop) return;
    if (w == ReaderThread::Wait::kGone) {
      report_device_gone(block_, path_.c_str(), 0);
      return;
    }
    // A short read overwrites only the start of the frame; every value is
    // taken again.
    const ssize_t got = read(fd_, frame.data(), frame.size());
    if (read_says_gone(got, errno)) {
      report_device_gone(block_, path_.c_str(), got < 0 ? errno : 0);
      return;
    }
    // A failed read that does not mean a lost device stores nothing and goes back to waiting.
    if (got > 0) take(frame.data());
  }
}

void Receiver::take(const unsigned char* frame) {
  for (int i = 0; i < count_; ++i) {
    const auto k = static_cast<std::size_t>(i);
    values_[k].store(value_size_ == 8 ? double_at(frame, k) : float_at(frame, k),
                     std::memory_order_relaxed);
  }
  // Set after the values, so whoever sees the flag also sees a first set of them.
  received_.store(true, std::memory_order_release);
}

void Receiver::publish(python_block* b) const {
  // Until something has arrived the outputs keep what they held.
  if (!received_.load(std::memory_order_acquire)) return;
  for (int i = 0; i < count_; ++i)
    orvel::out(b, i) = values_[static_cast<std::size_t>(i)].load(std::memory_order_relaxed);
}

void receiver_init(python_block* b, const char* block, std::size_t value_size) {
  if (!check_line_block(b, block, b->nout, "outputs")) return;
  std::string path;
  const int fd = open_line(b, block, path, configure_receiver);
  if (fd < 0) return;
  b->intPar[0] = fd;
  b->ptrPar = new Receiver(block, std::move(path), fd, b->nout, value_size);
}

void receiver_output(python_block* b) {
  if (b->ptrPar != nullptr) static_cast<const Receiver*>(b->ptrPar)->publish(b);
}

void receiver_end(python_block* b) {
  // A null pointer means init did not finish or the end already ran, so there is no descriptor to
  // close.
  if (b->ptrPar == nullptr) return;
  delete static_cast<Receiver*>(b->ptrPar);
  b->ptrPar = nullptr;
  close(b->intPar[0]);
}

}  // namespace orvel::serial
