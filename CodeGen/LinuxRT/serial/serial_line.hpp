// Raw value streams over a serial line: the line settings, the frame layout
// (little-endian IEEE 754 values, no header) and the reader that hands
// received values to the model thread. Shared by serialIn, serialInFloat and
// serialOutFloat.
#pragma once

#include <termios.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "device_write.hpp"
#include "pyblock.h"
#include "reader_thread.hpp"

namespace orvel::serial {

inline constexpr speed_t kLineSpeed = B115200;

// Settings of a receiving line: 8 data bits, receiver on, no modem control,
// no parity, one stop bit, no flow control, no input translation of any
// byte, no output processing, non-canonical without echo, VMIN 1 / VTIME 100.
// Input speed only. Every other flag stays as the device had it.
void configure_receiver(termios& t);
// Settings of a sending line: as above for the control flags except CREAD,
// output processing off, VMIN 0 / VTIME 100, output speed only; the input
// and local flags stay as the device had them.
void configure_sender(termios& t);

// Value i of a frame of binary64 or binary32 values.
double double_at(const unsigned char* frame, std::size_t i);
double float_at(const unsigned char* frame, std::size_t i);
// Stores v, rounded to the nearest binary32, as value i of a frame.
void put_float(double v, unsigned char* frame, std::size_t i);

// The checks of the three blocks' init, which also answer FLAG_CHECK: the
// descriptor's slot intPar[0] and at least one value per frame (`ports`,
// "inputs" or "outputs", of which the block has `values`).
bool check_line_block(python_block* b, const char* block, int values, const char* ports);

// Opens the line named by the block's text (a path or "$VARIABLE") through
// the one serial opener and applies `configure` to the settings the device
// has; `path` receives the path. -1 after failing the block's start with
// status 1: " Error opening USB\n" and a line naming the instance and what
// failed on standard error (an unset variable says so on standard output).
int open_line(const python_block* b, const char* block, std::string& path,
              void (*configure)(termios&));

// Reads frames of `count` values of `value_size` bytes (8 or 4) on its own
// thread. Every read that got bytes rewrites every value from the frame
// buffer, so a short read refreshes the values from the bytes it got and the
// older bytes behind them. Values reach the model thread through atomic
// words; the model thread copies them to the outputs. When the device goes
// away (a USB adapter unplugged, a pty whose master closed) the reader says
// so once and stops; the outputs keep their last values.
class Receiver {
 public:
  Receiver(const char* block, std::string path, int fd, int count, std::size_t value_size);
  ~Receiver();  // stops and joins the reader before the line is closed
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;

  // Writes the latest values to the outputs, once a first read has returned.
  void publish(python_block* b) const;

 private:
  void run(ReaderThread& reader);
  void take(const unsigned char* frame);

  const char* block_;
  std::string path_;
  int fd_;
  int count_;
  std::size_t value_size_;
  std::unique_ptr<std::atomic<double>[]> values_;
  std::atomic<bool> received_{false};
  ReaderThread reader_;  // last member: stopped before the others go
};

// State of a sending block: the frame buffer, sized at init, and the writer
// that never lets a stalled device hold up a stop.
struct Sender {
  Sender(std::string line, int count)
      : path(std::move(line)), frame(static_cast<std::size_t>(count) * 4), writer(path.c_str()) {}
  std::string path;
  std::vector<unsigned char> frame;
  DeviceWriter writer;
  bool gone = false;  // the device refused a frame: said once, no more sent
};

// Phases shared by the two receiving blocks.
void receiver_init(python_block* b, const char* block, std::size_t value_size);
void receiver_output(python_block* b);
void receiver_end(python_block* b);

}  // namespace orvel::serial
