/*
 * Generates a PWM signal with counter 0 of a Comedi board that the block opens for itself. Init
 * resolves the device path, opens the board, sets the directions of the digital lines, locks the
 * counter, then configures and arms it. Each output step turns the magnitude of the input into two
 * phase lengths for the counter's load registers and also serves the enable and heat lines. End
 * lowers the output lines, disarms the counter and closes the board. The record behind ptrPar
 * carries the state between these calls, and a null there means the block is not running.
 */
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include <comedilib.h>

#include "block_params.hpp"
#include "blocks.h"
#include "block_io.hpp"
#include "comedi_registry.hpp"
#include "env_text.hpp"
#include "open_failure.hpp"

namespace {

using orvel::in;

// Digital lines of the DIO subdevice besides pfiout.
constexpr unsigned int kEnableLine = 0;   // set at every step
constexpr unsigned int kHeatCopyLine = 1; // mirrors the heat line
constexpr unsigned int kHeatLine = 4;     // input

// With the largest prescaler a period is 17 * 2048 = 34816 ticks, or 1740800 ns, which fits easily
// in the unsigned arithmetic of the output step.
constexpr unsigned int kMaxPrescaler = 16;
constexpr unsigned int kTicksPerPrescaledPeriod = 2048;  // of the 20 MHz timebase
constexpr unsigned int kTickNs = 50;
// Keeps the B phase from vanishing: at prescaler 0 it still gets 20 of the 2048 ticks.
constexpr double kMaxModulation = 0.99;

// Allocated by init and deleted by end, or by init itself when the start fails.
struct comedi_pwm {
  comedi_t* dev;        // own handle: this block does not share its board
  unsigned int dio;
  unsigned int counter;
  unsigned int pfiout;
  unsigned int prescaler;
  std::string path;     // the block's text, after the "$NAME" rule
  // Points into path's own storage, so path must not change, nor the record be copied or moved,
  // while this is in use.
  const char* devname;  // path, as the messages show it
};

// Returns a pointer, not a reference, so that end can test it for null.
comedi_pwm* record(python_block* b) { return static_cast<comedi_pwm*>(b->ptrPar); }

// One configuration instruction on counter 0 of the counter subdevice.
int config_counter(const comedi_pwm& pwm, unsigned int n, lsampl_t* data) {
  comedi_insn insn{};
  insn.insn = INSN_CONFIG;
  insn.n = n;
  insn.data = data;
  insn.subdev = pwm.counter;
  insn.chanspec = 0;
  return comedi_do_insn(pwm.dev, &insn);
}

// Returns 1 with the board open and the counter locked, or -1. Every failure after the open closes
// the handle first, so on -1 the caller has only the record to free.
int comedi_pwm_open(comedi_pwm* pwm) {
  errno = 0;
  pwm->dev = comedi_open(pwm->devname);
  if (pwm->dev == nullptr) {
    // Saved at once, because the printing that follows may change errno.
    const int err = errno;
    std::fprintf(stderr, "Comedi PWM %s, could not be opened. Exiting\n%s: %s\n", pwm->devname,
                 pwm->devname, err != 0 ? std::strerror(err) : "cannot be opened");
    return -1;
  }
  std::fprintf(stderr, "Comedi PWM %s opened.\n", pwm->devname);
  // Neither search is checked: a board without them fails at the first use.
  pwm->counter =
      static_cast<unsigned int>(comedi_find_subdevice_by_type(pwm->dev, COMEDI_SUBD_COUNTER, 0));
  std::fprintf(stderr, "PWM counter autodetection gave subdev number %d\n",
               static_cast<int>(pwm->counter));
  pwm->dio = static_cast<unsigned int>(comedi_find_subdevice_by_type(pwm->dev, COMEDI_SUBD_DIO, 0));
  std::fprintf(stderr, "PWM DIO autodetection gave subdev number %d\n",
               static_cast<int>(pwm->dio));

  const struct {
    unsigned int line;
    unsigned int direction;
  } lines[] = {{pwm->pfiout, COMEDI_OUTPUT},
               {kEnableLine, COMEDI_OUTPUT},
               {kHeatCopyLine, COMEDI_OUTPUT},
               {kHeatLine, COMEDI_INPUT}};
  for (const auto& l : lines) {
    if (comedi_dio_config(pwm->dev, pwm->dio, l.line, l.direction) < 0) {
      std::fprintf(stderr, " Comedi PWM DIO config failed for subdevice %d\n, ch%u",
                   static_cast<int>(pwm->dio), l.line);
      comedi_close(pwm->dev);
      return -1;
    }
    std::fprintf(stderr, "DIO Subdevice %d configured, ch%u\n", static_cast<int>(pwm->dio), l.line);
  }

  // Only the counter is locked; the DIO subdevice is not.
  if (comedi_lock(pwm->dev, pwm->counter) < 0) {
    std::fprintf(stderr, "Comedi lock failed for subdev %d\n", static_cast<int>(pwm->counter));
    comedi_close(pwm->dev);
    return -1;
  }
  return 1;
}

void comedi_pwm_write_dio(comedi_pwm* pwm, unsigned int ch, unsigned int val) {
  if (pwm == nullptr) {
    std::fprintf(stderr, "Invalid pwm struct pointer\n");
    return;
  }
  if (comedi_dio_write(pwm->dev, pwm->dio, ch, val) < 0)
    std::fprintf(stderr, "Error in comedi_pwm_out, data_write subd%u ch%u\n", pwm->dio, ch);
}

// Only the magnitude of u counts, so -0.5 and 0.5 give the same signal. At prescaler 0 the period
// is 2048 ticks: u = 0 gives an A phase of 20 ticks and a B phase of 2028, u = 0.5 gives 1034 and
// 1014, and u = 0.99 or more gives 2028 and 20. The 20 ticks taken off before scaling keep the A
// phase from reaching zero.
void _comedi_pwm_out(double u, comedi_pwm* pwm) {
  double a = std::fabs(u);
  if (std::isnan(a)) a = 0.0;  // no modulation rather than an undefined tick count
  if (a > kMaxModulation) a = kMaxModulation;
  const double f = 1 - a;

  const unsigned int period = (pwm->prescaler + 1) * kTicksPerPrescaledPeriod;
  // The B phase, truncated toward zero.
  const auto b_phase = static_cast<unsigned int>((period - 20) * f);
  // Tick lengths go through nanoseconds and back, rounding to the nearest tick.
  const unsigned int up_ticks = (b_phase * kTickNs + kTickNs / 2) / kTickNs;
  // Taken as the remainder, so the two phases add up to exactly one period whatever was truncated
  // above.
  const unsigned int down_ticks = (period * kTickNs + kTickNs / 2) / kTickNs - up_ticks;

  // The count and load register A take the A phase, load register B the B phase.
  const lsampl_t values[3] = {down_ticks, down_ticks, up_ticks};
  // A failed write is reported and the remaining registers are still written.
  for (unsigned int ch = 0; ch < 3; ++ch) {
    if (comedi_data_write(pwm->dev, pwm->counter, ch, 0, 0, values[ch]) < 0)
      std::fprintf(stderr, "Error in comedi_pwm_out, data_write subd%u ch%u\n", pwm->counter, ch);
  }

  // Starts at 0, so a failed read leaves the copy line low.
  unsigned int heat = 0;
  if (comedi_dio_read(pwm->dev, pwm->dio, kHeatLine, &heat) < 0)
    std::fprintf(stderr, "error in comedi dio heat read\n");
  comedi_pwm_write_dio(pwm, kEnableLine, 1);
  comedi_pwm_write_dio(pwm, kHeatCopyLine, heat == 1 ? 1 : 0);
}

// failure_format must hold exactly one %s, for devname; ok_text is printed as plain text.
void report(int result, const char* failure_format, const char* devname, const char* ok_text) {
  if (result < 0) std::fprintf(stderr, failure_format, devname);
  else std::fprintf(stderr, "%s", ok_text);
}

constexpr const char* kType = "comedi_pwm_generator";

// The prescaler and output line intPar[1], intPar[2] and the duty input;
// also answers FLAG_CHECK.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  // intPar[0] has a slot in this layout, but the block does not read it.
  return orvel::comedi::check_layout(b, kType, {0, 3, 1, 0});
}

ORVEL_INIT_ROUTINE void comedi_pwm_init(python_block* b) {
  if (!check(b)) return;
  auto* pwm = new (std::nothrow) comedi_pwm{};
  if (pwm == nullptr) {
    std::fprintf(stderr, "Mem alloc error in comedi_pwm_init\n");
    orvel::fail_start(-1);
    return;
  }
  if (!orvel::env_text(b->str, pwm->path)) {
    delete pwm;
    return;
  }
  b->ptrPar = pwm;
  pwm->devname = pwm->path.c_str();
  const auto prescaler = static_cast<unsigned int>(b->intPar[1]);
  // A negative intPar[1] turns into a huge unsigned value and so ends up at the maximum as well.
  pwm->prescaler = prescaler > kMaxPrescaler ? kMaxPrescaler : prescaler;
  pwm->pfiout = static_cast<unsigned int>(b->intPar[2]);
  std::fprintf(stderr, "initializing pwm:\ndevname=%s\nprescaler=%d\npfiout=%d\n", pwm->devname,
               static_cast<int>(pwm->prescaler), static_cast<int>(pwm->pfiout));

  if (comedi_pwm_open(pwm) < 0) {
    std::fprintf(stderr, "Error opening %s! Exiting...\n", pwm->devname);
    // Cleared before the record is freed, so that a later output or end call returns early instead
    // of using it.
    b->ptrPar = nullptr;
    delete pwm;
    orvel::fail_start(-1);
    return;
  }

  // From here on a refused instruction is reported and the start goes on.
  report(comedi_reset(pwm->dev, pwm->counter),
         "comedi_do_insn error (reset_counter) for dev %s\n", pwm->devname, "reset counter OK\n");
  // The counter has two gates, numbered from 0 in the instruction and from 1 in the messages; both
  // are disabled, so no gate signal holds up the count.
  for (unsigned int gate = 0; gate < 2; ++gate) {
    // Bit 30 marks the gate selection as a raw NI register value.
    lsampl_t data[3] = {INSN_CONFIG_SET_GATE_SRC, gate, NI_GPCT_DISABLED_GATE_SELECT | 0x40000000u};
    if (config_counter(*pwm, 3, data) < 0)
      std::fprintf(stderr, "comedi_do_insn error (set gate %u) for dev %s\n", gate + 1,
                   pwm->devname);
    else
      std::fprintf(stderr, "set gate %u OK\n", gate + 1);
  }
  // The output toggles at each terminal count, and the reload source switches between load
  // registers A and B. The two phases therefore alternate in hardware, and software only has to
  // update their lengths.
  const unsigned int mode = NI_GPCT_OUTPUT_TC_TOGGLE_BITS | NI_GPCT_LOADING_ON_TC_BIT |
                            NI_GPCT_RELOAD_SOURCE_SWITCHING_BITS | NI_GPCT_LOAD_B_SELECT_BIT;
  report(comedi_set_counter_mode(pwm->dev, pwm->counter, 0, mode),
         "comedi_do_insn error (set counter) for dev %s\n", pwm->devname, "set counter OK\n");
  // The tick length passed here must match the one the output step computes with.
  lsampl_t clock[3] = {INSN_CONFIG_SET_CLOCK_SRC, NI_GPCT_TIMEBASE_1_CLOCK_SRC_BITS, kTickNs};
  report(config_counter(*pwm, 3, clock), "comedi_do_insn error (set clock) for dev %s\n",
         pwm->devname, "set clock OK\n");
  // Arming comes after mode and clock, so the counter starts with its configuration in place.
  lsampl_t arm[2] = {INSN_CONFIG_ARM, NI_GPCT_ARM_IMMEDIATE};
  report(config_counter(*pwm, 2, arm), "comedi_do_insn error (arm) for dev %s\n", pwm->devname,
         "arm OK\n");

  // Loads the lengths for zero modulation and raises the enable line, which is why it follows the
  // whole configuration.
  _comedi_pwm_out(0.0, pwm);
}

void comedi_pwm_out(python_block* b) {
  if (b->ptrPar == nullptr) return;  // never started
  _comedi_pwm_out(in(b, 0), record(b));
}

void comedi_pwm_end(python_block* b) {
  comedi_pwm* pwm = record(b);
  if (pwm == nullptr) return;  // never started
  // The enable line drops before the counter is disarmed, the reverse of the order at start-up.
  comedi_pwm_write_dio(pwm, kEnableLine, 0);
  comedi_pwm_write_dio(pwm, kHeatCopyLine, 0);
  lsampl_t disarm[1] = {INSN_CONFIG_DISARM};
  if (config_counter(*pwm, 1, disarm) < 0)
    std::fprintf(stderr, "comedi_do_insn error (disarm) for device %d\n",
                 static_cast<int>(pwm->counter));
  else
    std::fprintf(stderr, "disarm OK\n");
  std::fprintf(stderr, "Closing comedi dev %s\n", pwm->devname);
  comedi_close(pwm->dev);  // also releases the counter lock
  // Comes after the last message and the close, both of which still read the record.
  delete pwm;
  b->ptrPar = nullptr;
}

}  // namespace

// Entry point that picks the phase by flag; a flag not listed here does nothing.
extern "C" void comedi_pwm_generator(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) comedi_pwm_out(block);
  else if (flag == FLAG_END) comedi_pwm_end(block);
  else if (flag == FLAG_INIT) comedi_pwm_init(block);
  else if (flag == FLAG_CHECK) check(block);
}
