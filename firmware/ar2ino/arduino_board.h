// Board layer of the firmware on an Arduino: the core's pin operations on
// the Arduino functions, the serial port, and the encoders.
#ifndef AR2INO_ARDUINO_BOARD_H
#define AR2INO_ARDUINO_BOARD_H

#include <Arduino.h>

#include "src/core/ar2ino_core.h"

namespace ar2ino {

// Encoders that can count at once; channel A on pin P, channel B on P + 1.
const uint8_t kMaxEncoders = 2;

class ArduinoBoard : public Board {
 public:
  ArduinoBoard();

  bool has_pin(uint8_t pin);
  void set_mode(uint8_t pin, PinMode mode);
  void write_pwm(uint8_t pin, uint16_t duty);
  void write_analog(uint8_t pin, uint16_t value);
  void write_digital(uint8_t pin, bool level);
  int32_t read_analog(uint8_t pin);
  bool read_digital(uint8_t pin);
  int32_t read_encoder(uint8_t pin);
  void send(const uint8_t* bytes, uint8_t n);

  // Samples the encoder channels; called from the main loop and from the
  // pin interrupts where the pins have them.
  void sample_encoders();

 private:
  int8_t encoder_slot(uint8_t pin) const;

  uint8_t encoder_pin_[kMaxEncoders];
  bool encoder_used_[kMaxEncoders];
  Quadrature encoder_[kMaxEncoders];
};

}  // namespace ar2ino

#endif  // AR2INO_ARDUINO_BOARD_H
