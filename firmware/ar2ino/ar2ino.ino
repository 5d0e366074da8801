// I/O board firmware: serves the host's 4-byte requests and answers
// readings with 6-byte frames. The protocol lives in src/core; this file only
// ties it to the serial port and the loop.
#include "arduino_board.h"

// Must match the rate of the host's set-up block.
const unsigned long kLineRate = 115200;
// The host writes a request in one go; a longer gap inside one means bytes
// were lost, and the partial request is dropped.
const unsigned long kRequestGapMs = 5;

ar2ino::ArduinoBoard board;
ar2ino::Firmware firmware(board);
unsigned long last_byte_ms = 0;

void setup() { Serial.begin(kLineRate); }

void loop() {
  while (Serial.available() > 0) {
    firmware.receive(static_cast<uint8_t>(Serial.read()));
    last_byte_ms = millis();
  }
  if (firmware.pending() > 0 && millis() - last_byte_ms > kRequestGapMs) firmware.line_idle();
  noInterrupts();
  board.sample_encoders();
  interrupts();
}
