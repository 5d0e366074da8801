/*
 * Drives one digital line of a Comedi board from a block's input compared with a threshold. Init
 * claims the line through the shared registry and sets it low, inout writes the comparison result,
 * and end sets it low again before handing the board back. All phases work on the record kept in
 * ptrPar.
 */
#include <cstdio>
#include <cstdlib>
#include <new>

#include "blocks.h"
#include "block_io.hpp"
#include "comedi_digital.hpp"
#include "comedi_registry.hpp"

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

void init(python_block* b) {
  auto* r = new (std::nothrow) ComediDigOut{};
  if (r == nullptr) {
    std::printf("Error by malloc\n");
    std::exit(-1);
  }
  b->ptrPar = r;
  r->channel = static_cast<unsigned int>(b->intPar[0]);
  r->threshold = b->realPar[0];
  orvel::comedi::acquire_digital_line(
      r->dev, r->subdev, r->channel, b->str,
      {COMEDI_SUBD_DO, nullptr, "Comedi find_subdevice failed (No digital Output)\n",
       COMEDI_OUTPUT});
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
  // This write needs the handle, which the release below may close.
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
}
