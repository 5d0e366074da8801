// What the I/O blocks share: the pin check, and sending through the link.
#include "ar2ino_link.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace orvel::ar2ino {

void require_pin_in_range(const python_block* b, const char* block_name) {
  const int pin = b->intPar[0];
  if (pin_in_range(pin)) return;
  std::fprintf(stderr, "%s: pin %d is outside 0 ... %d\n", block_name, pin, kPinCount - 1);
  std::exit(1);
}

void send_request(unsigned char command, int pin, std::int16_t value) {
  fill_request(BuffOut, command, pin, value);
  [[maybe_unused]] const ssize_t sent = write(fdSerial.load(), BuffOut, kRequestSize);
}

void send_pin_mode(int pin, std::int16_t mode) {
  send_request(kSetMode, pin, mode);
  usleep(50000);
}

void output_step(int pin, unsigned char command, std::int16_t value) {
  if (pins[pin].load() == value) return;
  pins[pin].store(value);
  send_request(command, pin, value);
}

void output_end(int pin, unsigned char command) {
  pins[pin].store(0);
  send_request(command, pin, 0);
}

}  // namespace orvel::ar2ino
