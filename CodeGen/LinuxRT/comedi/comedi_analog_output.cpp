/*
 * Drives one analog channel from the block's input in volts. Init claims the channel, stores its
 * record in ptrPar and writes 0 V; each output step writes the input, and end writes 0 V again
 * before giving the board back. All three go through the same clamped conversion, which depends on
 * the range and maxdata kept in the record.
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

using ComediAnOut = orvel::comedi::ComediAnalog;
using orvel::in;

ComediAnOut& record(python_block* b) { return *static_cast<ComediAnOut*>(b->ptrPar); }

// Needs maxdata and both range bounds filled in. On a range of 1 to 5 V, a request for 0 V becomes
// code 0, which stands for 1 V.
void write_volts(const ComediAnOut& r, double u) {
  const lsampl_t code = orvel::comedi::volts_to_raw(u, r.maxdata, r.range_min, r.range_max);
  comedi_data_write(r.dev, r.subdev, r.channel, r.range, r.aref, code);  // result not examined
}

constexpr const char* kType = "comedi_analog_output";

// The slots and ports init and the output step read; also answers
// FLAG_CHECK.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  return orvel::comedi::check_layout(b, kType, {0, 3, 1, 0});
}

ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
  auto* r = new (std::nothrow) ComediAnOut{};
  if (r == nullptr) {
    std::printf("Error by malloc\n");
    orvel::fail_start(-1);
    return;
  }
  // The true has maxdata read during the claim, so the output step need not ask for it.
  if (!orvel::comedi::acquire_analog_channel(
      *r, b->str, b->intPar,
      {COMEDI_SUBD_AO, "Comedi find_subdevice failed (No analog output)\n", true,
       ComediDev_AOInUse})) {
    delete r;
    return;
  }
  b->ptrPar = r;

  // Must precede the first write_volts, which scales with these bounds.
  r->range_min = r->lnx_range->min;
  r->range_max = r->lnx_range->max;
  std::printf("AO Channel %d - Range : %1.2f [V] - %1.2f [V]\n", static_cast<int>(r->channel),
              r->range_min, r->range_max);
  // The channel starts at 0 V (clamped into the range when 0 V lies outside it).
  write_volts(*r, 0.0);
}

void inout(python_block* b) { write_volts(record(b), in(b, 0)); }

void end(python_block* b) {
  if (b->ptrPar == nullptr) return;  // never started
  ComediAnOut& r = record(b);
  // Written while the block still holds its claim; after the release the handle is no longer its
  // to use.
  write_volts(r, 0.0);  // the channel is left at 0 V
  orvel::comedi::release_registered_device(b->str, r.dev, r.subdev, ComediDev_AOInUse);
  delete &r;
  b->ptrPar = nullptr;
}

}  // namespace

extern "C" void comedi_analog_output(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
