// Raw value streams over a serial line: the line settings, the frame layout
// (little-endian IEEE 754 values, no header) and the reader that hands
// received values to the model thread. Shared by serialIn, serialInFloat and
// serialOutFloat.
#pragma once

#include <termios.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

#include "pyblock.h"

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

// Opens the line read-write, or ends the process with status 1 after
// " Error opening USB\n" on standard error, and applies `configure` to the
// settings the device has (neither reading nor applying them is checked).
int open_line_or_exit(const char* path, void (*configure)(termios&));

// Reads frames of `count` values of `value_size` bytes (8 or 4) on its own
// thread. Every read, whatever it returned, rewrites every value from the
// frame buffer, so a short read refreshes the values from the bytes it got
// and the older bytes behind them. Values reach the model thread through
// atomic words; the model thread copies them to the outputs.
class Receiver {
 public:
  Receiver(int fd, int count, std::size_t value_size);
  ~Receiver();  // stops the thread before the line is closed
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;

  // Writes the latest values to the outputs, once a first read has returned.
  void publish(python_block* b) const;

 private:
  void run();
  void take(const unsigned char* frame);

  int fd_;
  int count_;
  std::size_t value_size_;
  std::unique_ptr<std::atomic<double>[]> values_;
  std::atomic<bool> received_{false};
  std::atomic<bool> stopping_{false};
  int stop_pipe_[2] = {-1, -1};
  std::thread thread_;
};

// Phases shared by the two receiving blocks.
void receiver_init(python_block* b, std::size_t value_size);
void receiver_output(python_block* b);
void receiver_end(python_block* b);

}  // namespace orvel::serial
