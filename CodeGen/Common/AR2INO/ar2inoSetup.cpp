// Opens and configures the serial link to the I/O board and starts the one
// reader that stores the board's answers in `pins`, until its end.
#include <termios.h>

#include <cstdio>

#include "blocks.h"
#include "ar2ino_link.hpp"

namespace {

using namespace orvel::ar2ino;

void init(python_block* b) {
  open_link_or_exit(b);
  const int fd = fdSerial.load();
  termios t{};
  tcgetattr(fd, &t);
  const auto speed = speed_of_rate(b->intPar[0]);
  if (!speed) {
    // The line stays as the device had it and nothing is read from it.
    std::fprintf(stderr, "ar2inoSetup: unsupported baud rate %d, line %s left unconfigured\n",
                 b->intPar[0], b->str);
    stop_reader();
    return;
  }
  configure_link(t, *speed);
  tcsetattr(fd, TCSANOW, &t);
  start_reader();
}
void inout(python_block*) {}
// The reader ends with the set-up block; the line stays open, since the
// output blocks' end still drives their pins to 0 through it.
void end(python_block*) { stop_reader(); }

}  // namespace

extern "C" void ar2inoSetup(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
