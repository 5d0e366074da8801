/*
 * Switches one digital line by comparing the block's input with a threshold. Init claims the line,
 * keeps the threshold in a heap record behind ptrPar and drives the line low. Each output step
 * writes the comparison result, and end drives the line low before releasing the board.
 */
#include <cstdio>
#include <new>

#include "block_params.hpp"
#include "blocks.h"
#include "block_io.hpp"
#include "comedi_digital.hpp"
#include "comedi_registry.hpp"
#include "open_failure.hpp"

namespace {

using orvel::in;

struct ComediDigOut {
  comedi_t* dev;
  int subdev;
  unsigned int channel;
  double threshold;
};

ComediDigOut& record(python_block* b) { return *static_cast<ComediDigOut*>(b->ptrPar); }

void write_level(const ComediDigOut& r, unsigned int level) {
  comedi_dio_write(r.dev, r.subdev, r.channel, level);  // result not examined
}

constexpr const char* kType = "comedi_digital_output";

// The slots and ports init and the output step read; also answers
// FLAG_CHECK.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  // One real parameter (the threshold), one integer (the channel), one input and no output.
  return orvel::comedi::check_layout(b, kType, {1, 1, 1, 0});
}

ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
  auto* r = new (std::nothrow) ComediDigOut{};
  if (r == nullptr) {
    std::printf("Error by malloc\n");
    orvel::fail_start(-1);
    return;
  }
  r->channel = static_cast<unsigned int>(b->intPar[0]);
  // Copied once, so a later change of realPar[0] has no effect until the next init.
  r->threshold = b->realPar[0];
  // The null means that falling back to a DIO line prints no notice.
  if (!orvel::comedi::acquire_digital_line(
      r->dev, r->subdev, r->channel, b->str,
      {COMEDI_SUBD_DO, nullptr, "Comedi find_subdevice failed (No digital Output)\n",
       COMEDI_OUTPUT})) {
    delete r;
    return;
  }
  b->ptrPar = r;
  write_level(*r, 0);
}

void inout(python_block* b) {
  const ComediDigOut& r = record(b);
  // The threshold itself counts as high: with 0.5, an input of 0.5 writes 1 and 0.49 writes 0.
  write_level(r, in(b, 0) >= r.threshold ? 1 : 0);  // a NaN input drives the line low
}

void end(python_block* b) {
  if (b->ptrPar == nullptr) return;  // never started
  ComediDigOut& r = record(b);
  // Has to come before the release, while the handle is still held.
  write_level(r, 0);  // the line is left low
  orvel::comedi::release_registered_device(b->str, r.dev, r.subdev, ComediDev_DIOInUse);
  delete &r;
  b->ptrPar = nullptr;
}

}  // namespace

extern "C" void comedi_digital_output(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
