/*
 * Reads one digital line and outputs it as 0.0 or 1.0. Init claims the line and keeps its handle,
 * subdevice and channel in a heap record behind ptrPar. The output step reads through that record,
 * and end releases the board and frees it.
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

using orvel::out;

struct ComediDigIn {
  comedi_t* dev;
  int subdev;
  unsigned int channel;
};

// Valid only between a successful init and end, as ptrPar is dereferenced without a test.
ComediDigIn& record(python_block* b) { return *static_cast<ComediDigIn*>(b->ptrPar); }

constexpr const char* kType = "comedi_digital_input";

// The slots and ports init and the output step read; also answers
// FLAG_CHECK.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  return orvel::comedi::check_layout(b, kType, {0, 1, 0, 1});
}

ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
  auto* r = new (std::nothrow) ComediDigIn{};
  if (r == nullptr) {
    std::printf("Error by malloc\n");
    orvel::fail_start(-1);
    return;
  }
  // Set before the claim, which takes the channel by value but fills in dev and subdev by
  // reference.
  r->channel = static_cast<unsigned int>(b->intPar[0]);
  if (!orvel::comedi::acquire_digital_line(
      r->dev, r->subdev, r->channel, b->str,
      {COMEDI_SUBD_DI, "Comedi find_subdevice failed (No digital input) -  trying digital I/O\n",
       "Comedi find_subdevice failed (No digital I/O)\n", COMEDI_INPUT})) {
    // ptrPar has not been set yet, so the record is freed here and end has nothing of it to
    // release.
    delete r;
    return;
  }
  b->ptrPar = r;
}

void inout(python_block* b) {
  const ComediDigIn& r = record(b);
  unsigned int bit = 0;
  // A failed read leaves the output at its last value.
  if (comedi_dio_read(r.dev, r.subdev, r.channel, &bit) < 0) return;
  out(b, 0) = static_cast<double>(bit);
}

void end(python_block* b) {
  if (b->ptrPar == nullptr) return;  // never started
  ComediDigIn& r = record(b);
  // Names the same in-use count that acquire_digital_line raised, and runs before the delete
  // because it reads the record.
  orvel::comedi::release_registered_device(b->str, r.dev, r.subdev, ComediDev_DIOInUse);
  delete &r;
  b->ptrPar = nullptr;
}

}  // namespace

extern "C" void comedi_digital_input(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
