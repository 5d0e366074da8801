// Position of a Baumer CANopen encoder (object 0x6004) as an angle.
#include "blocks.h"
#include "can_block.hpp"

namespace {

using namespace orvel::canblk;

using orvel::canopen::kBaumerPosition;

uint16_t request_cob(python_block* b) { return static_cast<uint16_t>(b->intPar[0]); }
uint16_t answer_cob(python_block* b) {
  return cob(b->intPar[0], orvel::canopen::kBaumerAnswerOffset);
}

int16_t read_count(python_block* b) {
  return static_cast<int16_t>(read_object_at(request_cob(b), answer_cob(b), kBaumerPosition, 0) &
                              0xFFFF);
}

constexpr const char* kType = "baumer_enc";

// The slots and ports init and the output step read; also answers FLAG_CHECK.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  return check_layout(b, kType, {1, 2, 0, 1});
}

ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b) || !open_bus(b)) return;
  registerMsg(answer_cob(b), kBaumerPosition, 0);
  // A non-zero switch takes the position at start as zero; from here on
  // intPar[1] holds the offset.
  if (b->intPar[1] != 0) {
    send(request_cob(b), sdo(kUpload, kBaumerPosition, 0));
    pause_after_frame();
    b->intPar[1] = static_cast<int16_t>(getValue(answer_cob(b), kBaumerPosition, 0) & 0xFFFF);
  }
}

void inout(python_block* b) {
  const int16_t v = read_count(b);
  // The count wraps in 16 bits, and so does its distance from the offset.
  const auto d = static_cast<int16_t>(static_cast<uint16_t>(v - b->intPar[1]));
  orvel::out(b, 0) = (d * (3.14159265359 + 3.14159265359)) / b->realPar[0];
}

void end(python_block*) { canClose(); }

}  // namespace

extern "C" void baumer_enc(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
