// Opens and configures the serial link to the I/O board and starts the one
// reader that stores the board's answers in `pins`.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "blocks.h"
#include "ar2ino_link.hpp"

std::atomic<int> fdSerial{0};
unsigned char BuffOut[orvel::ar2ino::kRequestSize];
unsigned char BuffIn[orvel::ar2ino::kAnswerSize];
std::atomic<std::int32_t> pins[orvel::ar2ino::kPinCount];
// Both threads write pins without a lock: each entry a single aligned word.
static_assert(std::atomic<std::int32_t>::is_always_lock_free);
static_assert(sizeof(pins) == sizeof(std::int32_t) * orvel::ar2ino::kPinCount);

namespace {

using namespace orvel::ar2ino;

// The descriptor is taken anew for every read, so that a later set-up block
// that opens another line is served by the same reader.
[[noreturn]] void getData() {
  for (;;) {
    const ssize_t got = read(fdSerial.load(), BuffIn, kAnswerSize);
    if (const auto answer = parse_answer(BuffIn, got)) pins[answer->pin].store(answer->value);
  }
}

std::atomic<bool> reader_running{false};

void init(python_block* b) {
  const int fd = open(b->str, O_RDWR);
  if (fd < 0) {
    std::fputs(" Error opening USB\n", stderr);
    std::exit(1);
  }
  fdSerial.store(fd);
  termios t{};
  tcgetattr(fd, &t);
  const auto speed = speed_of_rate(b->intPar[0]);
  if (!speed) {
    // The line stays as the device had it and nothing is read from it.
    std::fprintf(stderr, "ar2inoSetup: unsupported baud rate %d, line %s left unconfigured\n",
                 b->intPar[0], b->str);
    return;
  }
  configure_link(t, *speed);
  tcsetattr(fd, TCSANOW, &t);
  if (!reader_running.exchange(true)) std::thread(getData).detach();
}
void inout(python_block*) {}
void end(python_block*) {}

}  // namespace

extern "C" void ar2inoSetup(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
