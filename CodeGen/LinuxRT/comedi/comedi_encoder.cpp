#include <cstdio>
#include <new>

#include "block_params.hpp"
#include "blocks.h"
#include "block_io.hpp"
#include "comedi_registry.hpp"
#include "open_failure.hpp"

namespace {

using orvel::out;

// Middle of the 24-bit count: the encoder may turn either way from here.
constexpr int kInitialCount = 0x800000;

struct ComediEnc {
  comedi_t* dev;
  int subdev;
  unsigned int channel;
  int a;  // encoder input indices, shown at start-up only
  int b;
  int z;
  int initial_value;
};

ComediEnc& record(python_block* b) { return *static_cast<ComediEnc*>(b->ptrPar); }

}  // namespace

// Arms counter 0 of an NI general-purpose counter subdevice for 4x quadrature
// counting with hardware up/down, preset to initial_value. The input indices
// are not used: the counter's routing is fixed by the board.
extern "C" int ni_gpct_start_encoder(comedi_t* device, unsigned int subdevice,
                                     unsigned int initial_value, int a, int b, int z) {
  (void)a;
  (void)b;
  (void)z;
  comedi_reset(device, subdevice);
  // The count and both load registers start from the preset.
  for (unsigned int ch = 0; ch < 3; ++ch)
    comedi_data_write(device, subdevice, ch, 0, 0, initial_value);
  comedi_set_gate_source(device, subdevice, 0, 0, NI_GPCT_DISABLED_GATE_SELECT);
  comedi_set_gate_source(device, subdevice, 0, 1, NI_GPCT_DISABLED_GATE_SELECT);
  // A refused clock source is reported and the start goes on.
  if (comedi_set_clock_source(device, subdevice, 0, 0x28, 0) < 0)
    comedi_perror("comedi_set_clock_source");
  const unsigned int mode = NI_GPCT_COUNTING_MODE_QUADRATURE_X4_BITS |
                            NI_GPCT_OUTPUT_TC_PULSE_BITS |
                            NI_GPCT_COUNTING_DIRECTION_HW_UP_DOWN_BITS;
  int result = comedi_set_counter_mode(device, subdevice, 0, mode);
  if (result < 0) return result;
  result = comedi_arm(device, subdevice, 0);
  if (result < 0) return result;
  return 0;
}

namespace {

// What the block that opens the board shows of its counter search.
void announce_counter(int subdev, const void* context) {
  const auto* r = static_cast<const ComediEnc*>(context);
  std::printf("COMEDI_SUBD_COUNTER=%d\n", COMEDI_SUBD_COUNTER);
  std::printf("a=%d b=%d Subdev: %d\n", r->a, r->b, subdev);
  std::printf("channel %d\n", static_cast<int>(r->channel));
}

constexpr const char* kType = "comedi_encoder";

// The channel intPar[0] and the one output; also answers FLAG_CHECK.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  return orvel::comedi::check_layout(b, kType, {0, 1, 0, 1});
}

// A failed step after the claim: the message is out, the claim given back.
void failed(ComediEnc* r, orvel::comedi::Claim& claim, int status) {
  orvel::comedi::fail_claim(claim, status);
  delete r;
}

ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
  auto* r = new (std::nothrow) ComediEnc{};
  if (r == nullptr) {
    std::printf("Error by malloc\n");
    orvel::fail_start(-1);
    return;
  }
  r->channel = static_cast<unsigned int>(b->intPar[0]);
  r->a = 0;
  r->b = 1;
  r->z = 2;
  r->initial_value = kInitialCount;

  orvel::comedi::SubdeviceRequest request;
  request.type = COMEDI_SUBD_COUNTER;
  request.missing_message = "Comedi find_subdevice failed (No Incremental counter)\n";
  request.announce = announce_counter;
  request.context = r;
  orvel::comedi::Claim claim = orvel::comedi::claim_subdevice(b->str, request);
  if (claim.dev == nullptr) {
    delete r;
    return;
  }
  r->dev = claim.dev;
  r->subdev = claim.subdev;
  if (claim.opened) std::puts("Comedi locked");

  const int n = comedi_get_n_channels(r->dev, r->subdev);
  if (n < 0) {
    std::printf("Comedi get_n_channels failed for subdevice %d\n", r->subdev);
    return failed(r, claim, -1);
  }
  std::printf("n_channels: %d\n", n);
  if (r->channel >= static_cast<unsigned int>(n)) {
    std::printf("Comedi channel not available for subdevice %d\n", r->subdev);
    return failed(r, claim, 1);
  }

  std::puts("Comedi started...");
  if (ni_gpct_start_encoder(r->dev, r->subdev, r->initial_value, r->a, r->b, r->z) < 0) {
    std::printf("Error by starting encoder\n");
    return failed(r, claim, -1);
  }
  orvel::comedi::count_user(claim.device, ComediDev_CNTInUse);
  b->ptrPar = r;
  std::printf("Inizialization ok\n");
}

void inout(python_block* b) {
  const ComediEnc& r = record(b);
  lsampl_t count = 0;
  // A failed read leaves the output at its last value.
  if (comedi_data_read(r.dev, r.subdev, r.channel, 0, 0, &count) < 0) return;
  out(b, 0) = static_cast<double>(count) - 8388608.0;
}

void end(python_block* b) {
  if (b->ptrPar == nullptr) return;  // never started
  ComediEnc& r = record(b);
  // The counter is left armed: only the registry hand-back happens here.
  orvel::comedi::release_registered_device(b->str, r.dev, r.subdev, ComediDev_CNTInUse);
  delete &r;
  b->ptrPar = nullptr;
}

}  // namespace

extern "C" void comedi_encoder(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
