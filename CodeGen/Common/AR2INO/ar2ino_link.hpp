// The one serial link to the I/O board, shared by every Arduino block of the
// process. ar2inoSetup opens it and starts the reader; the I/O blocks send
// their requests through it and read what the reader stored.
#pragma once

#include <atomic>
#include <cstdint>

#include <termios.h>

#include "ar2ino_protocol.hpp"
#include "block_params.hpp"
#include "pyblock.h"

namespace orvel::ar2ino {

// The descriptor is read by the reader thread, so it is an atomic word too.
extern std::atomic<int> fdSerial;
// Outgoing frame, used by the model thread only.
extern unsigned char BuffOut[kRequestSize];
// Incoming frame, used by the reader thread only.
extern unsigned char BuffIn[kAnswerSize];
// Last value received for an input pin, last value sent for an output pin.
// The reader thread and the model thread both write them: one aligned word
// each, accessed whole.
extern std::atomic<std::int32_t> pins[kPinCount];

}  // namespace orvel::ar2ino

// The link's state by its short names, for the family's sources and tests;
// the symbols themselves stay in the namespace.
using orvel::ar2ino::BuffIn;
using orvel::ar2ino::BuffOut;
using orvel::ar2ino::fdSerial;
using orvel::ar2ino::pins;

namespace orvel::ar2ino {

// Opens the line named by the set-up block's text (a path or "$VARIABLE")
// through the one serial opener, with the link's settings at `speed` (or the
// settings the device has, when null). False after failing the block's
// start with status 1: " Error opening USB" and a line naming the instance
// and what failed, on standard error.
bool open_link(python_block* setup, const speed_t* speed);
// Starts the one reader on the open line, stopping the reader of an earlier
// set-up first.
void start_reader();
// Stops and joins the reader; the line stays open for the end pass of the
// output blocks.
void stop_reader();

// What an I/O block's init and output step read: at least so many real and
// integer parameter slots, inputs and outputs.
struct Layout {
  int reals, ints, inputs, outputs;
};
// The checks of an I/O block's init, which also answer FLAG_CHECK: its
// layout, and a pin (intPar[0]) that has an entry in `pins`.
bool check_io_block(python_block* b, const char* block_name, Layout layout);
// Fills BuffOut and writes it to the line for `block`; a lost frame is not
// resent. A board that stops reading holds the write until it reads again or
// the run is stopped; a line that has gone is reported once and no longer
// written.
void send_request(const char* block, unsigned char command, int pin, std::int16_t value);
// Sends the pin mode, notes the pin's role for the reader, and leaves the
// board time to apply it.
void send_pin_mode(const char* block, int pin, std::int16_t mode, PinRole role);
// Notes the role of a pin whose mode is not sent (an encoder set up elsewhere).
void note_role(int pin, PinRole role);

// Phases shared by the output blocks: send on change, off at end.
void output_step(const char* block, int pin, unsigned char command, std::int16_t value);
void output_end(const char* block, int pin, unsigned char command);

}  // namespace orvel::ar2ino
