// The one serial link to the I/O board, shared by every Arduino block of the
// process. ar2inoSetup opens it and starts the reader; the I/O blocks send
// their requests through it and read what the reader stored.
#pragma once

#include <atomic>
#include <cstdint>

#include "ar2ino_protocol.hpp"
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

// Opens the line named by the set-up block's text (a path or "$VARIABLE"),
// non-blocking, and discards what an earlier run left on it; ends the
// process with status 1 after " Error opening USB" and a line naming the
// path and the reason.
void open_link_or_exit(python_block* setup);
// Starts the one reader on the open line, stopping the reader of an earlier
// set-up first.
void start_reader();
// Stops and joins the reader; the line stays open for the end pass of the
// output blocks.
void stop_reader();

// Ends the process with status 1 after a message naming the block, when the
// block's pin (intPar[0]) has no entry in `pins`.
void require_pin_in_range(const python_block* b, const char* block_name);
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
