// A simulated data-acquisition board behind the comedilib calls the Comedi
// blocks make. Linked into a test program it answers those calls in place of
// the real library: each test describes the boards it wants, reads back
// every call with its arguments, looks at the state the calls left, and can
// make any one call fail.
#pragma once

#include <comedilib.h>

#include <string>
#include <vector>

namespace comedi_sim {

struct Subdevice {
  int type = COMEDI_SUBD_UNUSED;  // COMEDI_SUBD_AI, COMEDI_SUBD_DIO, ...
  unsigned int n_channels = 1;
  lsampl_t maxdata = 65535;
  std::vector<comedi_range> ranges = {{-10.0, 10.0, UNIT_volt}};
};

struct Board {
  std::string name = "sim_board";
  std::vector<Subdevice> subdevices;
};

// Forgets every board, handle, call, lock and planned failure.
void reset();
// Makes `path` a board that comedi_open can open.
void install(const std::string& path, Board board);

// Every comedilib call since the last reset or forget_calls, in order, as
// text: "comedi_lock(h1, 0)". Handles are written h1, h2, ... in the order
// comedi_open made them (h0 is a null handle); output pointers are left out;
// comedi_do_insn is written with its record:
// "comedi_do_insn(h1, insn 0xc000003, n 3, subdev 2, chanspec 0, {2001, 0, 32768})".
const std::vector<std::string>& calls();
// The calls of one function only.
std::vector<std::string> calls_of(const std::string& function);
void forget_calls();

// The nth call of `function` from now on fails the way comedilib fails
// (a null handle or range, -1, or maxdata 0), whatever the board would do.
void fail(const std::string& function, int nth = 1);

// State of one channel.
struct Channel {
  lsampl_t value = 0;             // analog sample read or code last written; counter register
  int direction = -1;             // COMEDI_INPUT or COMEDI_OUTPUT once configured, else -1
  unsigned int input_level = 0;   // what the outside world drives onto a digital line
  unsigned int output_level = 0;  // what the board drives, from comedi_dio_write
};
Channel& channel(const std::string& path, unsigned int subdev, unsigned int ch);

// State of one subdevice beyond its channels.
struct SubdeviceState {
  int lock_owner = 0;  // handle number holding the lock, 0 when unlocked
  bool armed = false;
  unsigned int counter_mode = 0;
  unsigned int clock_source = 0, clock_period_ns = 0;
  unsigned int gate_source[2] = {0, 0};
};
SubdeviceState& subdevice(const std::string& path, unsigned int subdev);

// Handles of the board that are open now.
int open_handles(const std::string& path);

// Turns the encoder on an armed counter by `steps` counts (negative: backward);
// a counter that is not armed does not count.
void move_counter(const std::string& path, unsigned int subdev, long long steps);

// Calls that a real board would have refused as misuse: a closed or unknown
// handle, a subdevice or channel that does not exist.
const std::vector<std::string>& misuses();

}  // namespace comedi_sim
