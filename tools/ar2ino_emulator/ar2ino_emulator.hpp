// The I/O board without the board: the firmware's protocol core serving a
// pseudo-terminal, over simulated pins. Analog inputs, digital inputs and
// encoder counts are set by the caller; pin modes and output values are
// recorded, and so is every request, in order.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ar2ino_wire.h"

namespace ar2ino_emulator {

using Request = std::array<std::uint8_t, ar2ino::kRequestSize>;

inline constexpr int kPins = ar2ino::kPinCount;
inline constexpr int kUnset = -1;  // an output or mode the host never set

class Emulator {
 public:
  // Opens a pseudo-terminal, sets its line raw (a device that has not been
  // configured must not echo) and starts serving it. Without
  // `keep_requests` only their count is kept: a long run asks for readings
  // every period.
  explicit Emulator(bool keep_requests = true);
  ~Emulator();
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  // Device path for the host, for example /dev/pts/3.
  const std::string& path() const { return path_; }

  void set_analog_input(int pin, std::int32_t reading);  // 0 ... 1023
  void set_digital_input(int pin, bool level);
  void set_encoder_count(int pin, std::int32_t count);

  int mode(int pin) const { return mode_[index(pin)].load(); }
  int pwm(int pin) const { return pwm_[index(pin)].load(); }
  int analog_output(int pin) const { return analog_out_[index(pin)].load(); }
  int digital_output(int pin) const { return digital_out_[index(pin)].load(); }

  std::vector<Request> requests() const;  // empty unless kept
  std::size_t request_count() const;
  // Waits until at least n requests have been carried out.
  bool wait_for_requests(std::size_t n,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // Called on the serving thread after each request has been carried out.
  void on_request(std::function<void(const Request&)> callback);

  // While held, answers are kept back; releasing sends them in order.
  void hold_answers(bool hold);
  // Bytes written to the host as they are, between answers.
  void send_raw(const std::vector<std::uint8_t>& bytes);
  // Bytes on the line that the host has not read yet.
  int unread_by_host() const;

 private:
  class Board;
  static std::size_t index(int pin) { return static_cast<std::size_t>(pin); }
  void serve();
  void carried_out(const Request& r);
  void write_to_host(const std::uint8_t* bytes, std::size_t n);
  void send_answer(const std::uint8_t* bytes, std::size_t n);

  int master_ = -1, slave_ = -1;
  int stop_pipe_[2] = {-1, -1};
  std::string path_;

  std::array<std::atomic<std::int32_t>, kPins> analog_in_{}, encoder_{};
  std::array<std::atomic<bool>, kPins> digital_in_{};
  std::array<std::atomic<int>, kPins> mode_, pwm_, analog_out_, digital_out_;

  mutable std::mutex log_mutex_;
  mutable std::condition_variable log_changed_;
  const bool keep_requests_;
  std::size_t request_count_ = 0;
  std::vector<Request> requests_;
  std::function<void(const Request&)> callback_;

  std::mutex write_mutex_;
  bool holding_ = false;
  std::vector<std::uint8_t> held_;

  std::unique_ptr<Board> board_;
  std::thread thread_;
};

}  // namespace ar2ino_emulator
