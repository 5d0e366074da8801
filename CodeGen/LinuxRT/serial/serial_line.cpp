#include "serial_line.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "block_io.hpp"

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
  Word w = 0;
  for (std::size_t k = 0; k < sizeof(Word); ++k) w |= static_cast<Word>(p[k]) << (8 * k);
  return w;
}

}  // namespace

void configure_receiver(termios& t) {
  cfsetispeed(&t, kLineSpeed);
  t.c_cflag |= CS8 | CREAD | CLOCAL;
  t.c_cflag &= ~kLineControlClear;
  t.c_iflag &= ~(IGNBRK | IXON | IXOFF | IXANY | kBinaryInputClear);
  t.c_oflag = 0;
  t.c_lflag = 0;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 100;
}

void configure_sender(termios& t) {
  cfsetospeed(&t, kLineSpeed);
  t.c_cflag |= CS8 | CLOCAL;
  t.c_cflag &= ~kLineControlClear;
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
  const auto w = std::bit_cast<std::uint32_t>(static_cast<float>(v));
  for (std::size_t k = 0; k < 4; ++k) frame[4 * i + k] = static_cast<unsigned char>(w >> (8 * k));
}

int open_line_or_exit(const char* path, void (*configure)(termios&)) {
  const int fd = open(path, O_RDWR);
  if (fd < 0) {
    std::fputs(" Error opening USB\n", stderr);
    std::exit(1);
  }
  termios t{};
  tcgetattr(fd, &t);
  configure(t);
  tcsetattr(fd, TCSANOW, &t);
  return fd;
}

Receiver::Receiver(int fd, int count, std::size_t value_size)
    : fd_(fd),
      count_(count),
      value_size_(value_size),
      values_(new std::atomic<double>[static_cast<std::size_t>(count)]()) {
  if (pipe(stop_pipe_) != 0) stop_pipe_[0] = stop_pipe_[1] = -1;
  thread_ = std::thread([this] { run(); });
}

Receiver::~Receiver() {
  // The line is closed right after: a reader left running would read
  // whatever file later gets the same descriptor.
  stopping_.store(true, std::memory_order_relaxed);
  if (stop_pipe_[1] >= 0) {
    const char stop = 1;
    while (write(stop_pipe_[1], &stop, 1) < 0) {
    }
  }
  thread_.join();
  for (int end : stop_pipe_)
    if (end >= 0) close(end);
}

void Receiver::run() {
  std::vector<unsigned char> frame(static_cast<std::size_t>(count_) * value_size_, 0);
  // Without a stop pipe (no descriptor was left for it) the reader looks at
  // the stop flag every 100 ms instead, so that end can still join it.
  const int wait_ms = stop_pipe_[0] >= 0 ? -1 : 100;
  while (!stopping_.load(std::memory_order_relaxed)) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (poll(fds, 2, wait_ms) < 0) continue;
    if (fds[1].revents != 0) return;
    if (fds[0].revents == 0) continue;
    // A short read overwrites only the start of the frame; a failed one
    // leaves it as it was. Either way every value is taken again.
    [[maybe_unused]] const ssize_t got = read(fd_, frame.data(), frame.size());
    take(frame.data());
  }
}

void Receiver::take(const unsigned char* frame) {
  for (int i = 0; i < count_; ++i) {
    const auto k = static_cast<std::size_t>(i);
    values_[k].store(value_size_ == 8 ? double_at(frame, k) : float_at(frame, k),
                     std::memory_order_relaxed);
  }
  received_.store(true, std::memory_order_release);
}

void Receiver::publish(python_block* b) const {
  if (!received_.load(std::memory_order_acquire)) return;
  for (int i = 0; i < count_; ++i)
    orvel::out(b, i) = values_[static_cast<std::size_t>(i)].load(std::memory_order_relaxed);
}

void receiver_init(python_block* b, std::size_t value_size) {
  const int fd = open_line_or_exit(b->str, configure_receiver);
  b->intPar[0] = fd;
  b->ptrPar = new Receiver(fd, b->nout, value_size);
}

void receiver_output(python_block* b) {
  if (b->ptrPar != nullptr) static_cast<const Receiver*>(b->ptrPar)->publish(b);
}

void receiver_end(python_block* b) {
  if (b->ptrPar == nullptr) return;
  delete static_cast<Receiver*>(b->ptrPar);
  b->ptrPar = nullptr;
  close(b->intPar[0]);
}

}  // namespace orvel::serial
