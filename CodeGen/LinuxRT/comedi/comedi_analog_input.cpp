/*
 * Reads one analog channel and outputs it in volts. Init claims the channel and stores a heap
 * record in ptrPar, each output step reads a raw sample and scales it with the record's range, and
 * end gives the board back and frees the record. The output step needs an init that succeeded.
 */
#include <cstdio>
#include <new>

#include "block_params.hpp"
#include "blocks.h"
#include "block_io.hpp"
#include "comedi_analog.hpp"
#include "comedi_registry.hpp"
#include "open_failure.hpp"

namespace {

using ComediAnIn = orvel::comedi::ComediAnalog;
using orvel::out;

ComediAnIn& record(python_block* b) { return *static_cast<ComediAnIn*>(b->ptrPar); }

constexpr const char* kType = "comedi_analog_input";

// The slots and ports init and the output step read; also answers
// FLAG_CHECK.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  // In order: real parameters, integer parameters, inputs, outputs. The three integers are
  // channel, range and reference.
  return orvel::comedi::check_layout(b, kType, {0, 3, 0, 1});
}

ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
  auto* r = new (std::nothrow) ComediAnIn{};
  if (r == nullptr) {
    std::printf("Error by malloc\n");
    orvel::fail_start(-1);
    return;
  }
  // The false leaves maxdata unread here, because the output step fetches it itself.
  if (!orvel::comedi::acquire_analog_channel(
      *r, b->str, b->intPar,
      {COMEDI_SUBD_AI, "Comedi find_subdevice failed (No analog input)\n", false,
       ComediDev_AIInUse})) {
    delete r;
    return;
  }
  // Set only after a successful claim, since end takes a non-null ptrPar as the sign of a started
  // block.
  b->ptrPar = r;

  r->range_min = r->lnx_range->min;
  r->range_max = r->lnx_range->max;
  // Shown only: the output step reads maxdata afresh every time.
  std::printf("AI Channel %d - Range : %1.2f [V] - %1.2f [V] (maxdata 0x%lx)\n",
              static_cast<int>(r->channel), r->range_min, r->range_max,
              static_cast<unsigned long>(comedi_get_maxdata(r->dev, r->subdev, r->channel)));
}

void inout(python_block* b) {
  ComediAnIn& r = record(b);
  // Fetched before the sample, as the scaling below divides by it.
  r.maxdata = comedi_get_maxdata(r.dev, r.subdev, r.channel);
  lsampl_t data = 0;
  // A failed read leaves the output at its last value.
  if (comedi_data_read(r.dev, r.subdev, r.channel, r.range, r.aref, &data) < 0) return;
  out(b, 0) = orvel::comedi::raw_to_volts(data, r.maxdata, r.range_min, r.range_max);
}

void end(python_block* b) {
  if (b->ptrPar == nullptr) return;  // never started
  ComediAnIn& r = record(b);
  // The release reads the handle and subdevice from the record, so it has to come before the
  // delete.
  orvel::comedi::release_registered_device(b->str, r.dev, r.subdev, ComediDev_AIInUse);
  delete &r;
  b->ptrPar = nullptr;
}

}  // namespace

extern "C" void comedi_analog_input(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
