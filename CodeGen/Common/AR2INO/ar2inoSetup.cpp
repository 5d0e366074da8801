// Opens and configures the serial link to the I/O board and starts the one
// reader that stores the board's answers in `pins`, until its end.
#include <cstdio>

#include "block_params.hpp"
#include "blocks.h"
#include "ar2ino_link.hpp"

namespace {

using namespace orvel::ar2ino;

constexpr const char* kType = "ar2inoSetup";

// The rate's slot intPar[0]; also answers FLAG_CHECK. An unsupported rate is
// not refused: the line is then left as the device has it.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  return orvel::params::Checks{b, kType, orvel::params::Wording::kSentence}.int_count_at_least(1);
}

ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
  const auto speed = speed_of_rate(b->intPar[0]);
  if (!open_link(b, speed ? &*speed : nullptr)) return;
  if (!speed) {
    // The line stays as the device had it and nothing is read from it.
    std::fprintf(stderr, "ar2inoSetup: unsupported baud rate %d, line %s left unconfigured\n",
                 b->intPar[0], b->str);
    stop_reader();
    return;
  }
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
  else if (flag == FLAG_CHECK) check(block);
}
