// Set-point of a Maxon drive through its own 8-byte command frames (first
// byte 0), not CANopen SDO.
#include "blocks.h"
#include "can_block.hpp"

namespace {

using namespace orvel::canblk;

constexpr unsigned kInitPauseUs = 100000;

void write_setpoint(python_block* b, int32_t v) {
  Frame f = {0x00, 0x22, 0, 0, 0, 0, 0, 0};
  // Only the low 16 bits travel, in bytes 2 and 3: a set-point of 70000 would go out as 4464.
  put16(f, 2, v);
  send(to_node(b->intPar[0]), f);
}

constexpr const char* kType = "maxon_mot";

// The slots and ports init and the output step read; also answers FLAG_CHECK.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  return check_layout(b, kType, {2, 1, 1, 0});
}

ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b) || !open_bus(b)) return;
  std::array<Frame, 5> frames = {Frame{0x00, 0x05, 0x00, 0, 0, 0, 0, 0},
                                 Frame{0x00, 0x15, 0x02, 0, 0, 0, 0, 0},
                                 Frame{0x00, 0x15, 0x03, 0, 0, 0, 0, 0},
                                 Frame{0x00, 0x15, 0x88, 0, 0x01, 0, 0, 0},
                                 Frame{0x00, 0x05, 0x01, 0, 0, 0, 0, 0}};
  put16(frames[1], 6, to_int(b->realPar[0]));
  put16(frames[2], 6, to_int(b->realPar[1]));
  for (const Frame& f : frames) {
    send(to_node(b->intPar[0]), f);
    pause_after_frame(kInitPauseUs);
  }
}

void inout(python_block* b) { write_setpoint(b, to_int(orvel::in(b, 0))); }

// The zero set-point needs the bus still open, hence before canClose.
void end(python_block* b) {
  write_setpoint(b, 0);
  canClose();
}

}  // namespace

extern "C" void maxon_mot(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
