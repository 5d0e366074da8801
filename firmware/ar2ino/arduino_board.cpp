/*
 * Drives pins, serial output and two-pin encoders through the Arduino core. set_mode gives an
 * encoder a slot and hooks the edges of its pins; from then on the interrupt handler updates the
 * counts, and read_encoder finds the slot by its first pin. The handler shares the slots with
 * ordinary code, which therefore turns interrupts off while it fills a slot or reads a count.
 */
#include "arduino_board.h"

namespace ar2ino {

namespace {

// attachInterrupt takes a function without arguments, so the handler finds its object here; the
// board constructed last gets the edges.
ArduinoBoard* interrupt_board = 0;

void on_encoder_edge() {
  if (interrupt_board != 0) interrupt_board->sample_encoders();
}

void attach_if_possible(uint8_t pin) {
  const int irq = digitalPinToInterrupt(pin);
  // A pin without an external interrupt gets no handler; its level is still read when an edge on
  // another hooked pin samples the encoders.
  if (irq != NOT_AN_INTERRUPT) attachInterrupt(irq, on_encoder_edge, CHANGE);
}

// The board's outputs have 8 bits where the protocol has 12.
int eight_bits(uint16_t value) { return static_cast<int>(value >> 4); }

}  // namespace

ArduinoBoard::ArduinoBoard() {
  for (uint8_t k = 0; k < kMaxEncoders; ++k) {
    encoder_pin_[k] = 0;
    encoder_used_[k] = false;
  }
  interrupt_board = this;
}

bool ArduinoBoard::has_pin(uint8_t pin) { return pin < NUM_DIGITAL_PINS; }

void ArduinoBoard::set_mode(uint8_t pin, PinMode mode) {
  switch (mode) {
    case kModeInput:
      pinMode(pin, INPUT);
      break;
    case kModeOutput:
      pinMode(pin, OUTPUT);
      break;
    case kModeEncoder: {
      if (pin + 1 >= NUM_DIGITAL_PINS) return;
      // A pin that already has a slot keeps it and restarts at 0, so asking twice does not use up
      // a second one.
      int8_t slot = encoder_slot(pin);
      for (uint8_t k = 0; slot < 0 && k < kMaxEncoders; ++k)
        if (!encoder_used_[k]) slot = static_cast<int8_t>(k);
      if (slot < 0) return;  // every encoder is in use: the pin stays as it is
      pinMode(pin, INPUT_PULLUP);
      pinMode(pin + 1, INPUT_PULLUP);
      // An edge arriving between these writes would sample a half-filled slot.
      noInterrupts();
      encoder_pin_[slot] = pin;
      encoder_used_[slot] = true;
      encoder_[slot].reset(digitalRead(pin) == HIGH, digitalRead(pin + 1) == HIGH, 0);
      interrupts();
      attach_if_possible(pin);
      attach_if_possible(pin + 1);
      break;
    }
  }
}

// Dropping the low four bits maps 4095 to 255 and 15 to 0.
void ArduinoBoard::write_pwm(uint8_t pin, uint16_t duty) { analogWrite(pin, eight_bits(duty)); }

// No DAC on the AVR boards: an analog output is a PWM output too.
void ArduinoBoard::write_analog(uint8_t pin, uint16_t value) {
  analogWrite(pin, eight_bits(value));
}

void ArduinoBoard::write_digital(uint8_t pin, bool level) { digitalWrite(pin, level ? HIGH : LOW); }

int32_t ArduinoBoard::read_analog(uint8_t pin) { return analogRead(pin); }

bool ArduinoBoard::read_digital(uint8_t pin) { return digitalRead(pin) == HIGH; }

int32_t ArduinoBoard::read_encoder(uint8_t pin) {
  const int8_t slot = encoder_slot(pin);
  if (slot < 0) return 0;
  noInterrupts();  // a 32-bit count is not read in one instruction
  const int32_t count = encoder_[slot].count();
  interrupts();
  return count;
}

void ArduinoBoard::send(const uint8_t* bytes, uint8_t n) { Serial.write(bytes, n); }

void ArduinoBoard::sample_encoders() {
  for (uint8_t k = 0; k < kMaxEncoders; ++k)
    if (encoder_used_[k])
      encoder_[k].sample(digitalRead(encoder_pin_[k]) == HIGH,
                         digitalRead(encoder_pin_[k] + 1) == HIGH);
}

// The used flag is tested too because encoder_pin_ starts at 0, so a free slot would otherwise
// match pin 0.
int8_t ArduinoBoard::encoder_slot(uint8_t pin) const {
  for (uint8_t k = 0; k < kMaxEncoders; ++k)
    if (encoder_used_[k] && encoder_pin_[k] == pin) return static_cast<int8_t>(k);
  return -1;
}

}  // namespace ar2ino
