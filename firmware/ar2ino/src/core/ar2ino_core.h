// Protocol core of the I/O board, over the frames of ar2ino_wire.h. No
// Arduino header and no clock here: the board layer hands in the bytes, the
// pauses on the line and the pin operations, so the same core runs on the
// board and on Linux. C++11, without the standard library, for the AVR
// compiler.
#ifndef AR2INO_CORE_H
#define AR2INO_CORE_H

#include <stdint.h>

#include "ar2ino_wire.h"

namespace ar2ino {

// What the core needs from a board. Pin numbers are those of the requests;
// an encoder on pin P counts channel A on P and channel B on P + 1.
class Board {
 public:
  virtual bool has_pin(uint8_t pin) = 0;
  virtual void set_mode(uint8_t pin, PinMode mode) = 0;
  virtual void write_pwm(uint8_t pin, uint16_t duty) = 0;      // 0 ... 4095
  virtual void write_analog(uint8_t pin, uint16_t value) = 0;  // 0 ... 4095
  virtual void write_digital(uint8_t pin, bool level) = 0;
  virtual int32_t read_analog(uint8_t pin) = 0;  // 0 ... 1023
  virtual bool read_digital(uint8_t pin) = 0;
  virtual int32_t read_encoder(uint8_t pin) = 0;  // signed count
  virtual void send(const uint8_t* bytes, uint8_t n) = 0;

 protected:
  ~Board() {}
};

class Firmware {
 public:
  explicit Firmware(Board& board) : board_(board), filled_(0) {}

  // One byte from the host; a complete request is carried out at once.
  void receive(uint8_t byte);
  // The host writes a request in one go, so a pause in the middle of one
  // means bytes were lost: the partial request is dropped and the next byte
  // starts a new one.
  void line_idle() { filled_ = 0; }
  // Bytes of a request received so far.
  uint8_t pending() const { return filled_; }

 private:
  void execute();
  void answer(uint8_t command, uint8_t pin, int32_t value);

  Board& board_;
  uint8_t request_[kRequestSize];
  uint8_t filled_;
};

// Four counts per cycle of a quadrature encoder (every edge of A and B).
// A jump over two states (a missed sample) cannot tell its direction and is
// not counted.
class Quadrature {
 public:
  Quadrature() : state_(0), count_(0) {}
  void reset(bool a, bool b, int32_t count);
  void sample(bool a, bool b);
  int32_t count() const { return static_cast<int32_t>(count_); }

 private:
  uint8_t state_;
  uint32_t count_;  // unsigned so that a long run wraps instead of overflowing
};

}  // namespace ar2ino

#endif  // AR2INO_CORE_H
