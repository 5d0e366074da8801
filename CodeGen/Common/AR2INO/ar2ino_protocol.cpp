#include "ar2ino_protocol.hpp"

#include <cmath>

#include "commonFun.h"

namespace orvel::ar2ino {

void fill_request(unsigned char* frame, unsigned char command, int pin, std::int16_t value) {
  ::ar2ino::encode_request(frame, command, static_cast<unsigned char>(pin & 0xFF), value);
}

std::optional<Answer> parse_answer(const unsigned char* frame, ssize_t got) {
  // A short read is dropped whole; there is no resynchronisation.
  if (got != kAnswerSize) return std::nullopt;
  const int pin = frame[1];
  if (!pin_in_range(pin)) return std::nullopt;
  return Answer{frame[0], pin, ::ar2ino::answer_value(frame)};
}

bool answer_plausible(const Answer& a, PinRole role) {
  unsigned char asked = 0;
  switch (role) {
    case PinRole::kOutput: return false;
    case PinRole::kUnknown:
      // No block of this run reads the pin: nothing reads the value either,
      // but it must still be one a reading can give.
      return a.command == 0 ||
             ::ar2ino::answer_possible(static_cast<std::uint8_t>(a.command), a.value);
    case PinRole::kAnalogInput: asked = kRequestAnalog; break;
    case PinRole::kDigitalInput: asked = kRequestDigital; break;
    case PinRole::kEncoder: asked = kRequestEncoder; break;
  }
  // Byte 0 is the command answered; frames that leave it 0 are judged by
  // the pin's role alone.
  if (a.command != 0 && a.command != asked) return false;
  return ::ar2ino::answer_possible(asked, a.value);
}

std::int16_t scaled_output(double u, double min, double max) {
  if (u > max) u = max;
  if (u < min) u = min;
  const double scaled = mapD2wD(u, min, max) * 4095;
  // A NaN input or an empty range has no duty to give: the output is off.
  if (std::isnan(scaled)) return 0;
  return static_cast<std::int16_t>(static_cast<int>(std::trunc(scaled)));
}

std::int16_t digital_level(double u, double threshold) { return u > threshold ? 1 : 0; }

std::optional<speed_t> speed_of_rate(int rate) {
  switch (rate) {
    case 50:
      return B50;
    case 75:
      return B75;
    case 110:
      return B110;
    case 134:
      return B134;
    case 150:
      return B150;
    case 200:
      return B200;
    case 300:
      return B300;
    case 600:
      return B600;
    case 1200:
      return B1200;
    case 1800:
      return B1800;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    case 230400:
      return B230400;
    case 460800:
      return B460800;
    case 500000:
      return B500000;
    case 576000:
      return B576000;
    case 921600:
      return B921600;
    case 1000000:
      return B1000000;
    case 1152000:
      return B1152000;
    case 1500000:
      return B1500000;
    case 2000000:
      return B2000000;
    case 2500000:
      return B2500000;
    case 3000000:
      return B3000000;
    case 3500000:
      return B3500000;
    case 4000000:
      return B4000000;
    default:
      return std::nullopt;
  }
}

void configure_link(termios& t, speed_t speed) {
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  // Answers are binary: no byte may be translated, stripped or dropped, and
  // all eight bits of each must arrive.
  t.c_iflag &= ~(IGNBRK | IXON | IXOFF | IXANY | ISTRIP | INLCR | IGNCR | ICRNL | PARMRK);
  t.c_oflag = 0;
  t.c_lflag = 0;
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag &= ~(PARENB | PARODD | CSTOPB | CRTSCTS | CSIZE);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 6;
}

}  // namespace orvel::ar2ino
