#include "ar2ino_emulator.hpp"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>

#include "ar2ino_core.h"

namespace ar2ino_emulator {

namespace {

// Answers the host has not read, in bytes, beyond which new ones are
// dropped (about 80 answers).
constexpr int kBacklogLimit = 512;

}  // namespace

// Every pin 0 ... 126 exists and can do everything; the firmware core sees
// the simulated inputs and fills the recorded outputs.
class Emulator::Board : public ar2ino::Board {
 public:
  explicit Board(Emulator& e) : e_(e) {}

  bool has_pin(std::uint8_t pin) override { return pin < kPins; }
  void set_mode(std::uint8_t pin, ar2ino::PinMode mode) override { e_.mode_[pin].store(mode); }
  void write_pwm(std::uint8_t pin, std::uint16_t duty) override { e_.pwm_[pin].store(duty); }
  void write_analog(std::uint8_t pin, std::uint16_t value) override {
    e_.analog_out_[pin].store(value);
  }
  void write_digital(std::uint8_t pin, bool level) override { e_.digital_out_[pin].store(level); }
  std::int32_t read_analog(std::uint8_t pin) override { return e_.analog_in_[pin].load(); }
  bool read_digital(std::uint8_t pin) override { return e_.digital_in_[pin].load(); }
  std::int32_t read_encoder(std::uint8_t pin) override { return e_.encoder_[pin].load(); }
  void send(const std::uint8_t* bytes, std::uint8_t n) override { e_.send_answer(bytes, n); }

 private:
  Emulator& e_;
};

Emulator::Emulator(bool keep_requests) : keep_requests_(keep_requests) {
  for (auto* outputs : {&mode_, &pwm_, &analog_out_, &digital_out_})
    for (auto& v : *outputs) v.store(kUnset);
  // Non-blocking: a host that does not read must never stall the board.
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
    throw std::runtime_error("ar2ino emulator: no pseudo-terminal");
  path_ = ptsname(master_);
  // Held open so that the line stays up between two hosts.
  slave_ = open(path_.c_str(), O_RDWR | O_NOCTTY);
  if (slave_ < 0) throw std::runtime_error("ar2ino emulator: cannot open " + path_);
  termios t{};
  tcgetattr(slave_, &t);
  cfmakeraw(&t);
  tcsetattr(slave_, TCSANOW, &t);
  if (pipe(stop_pipe_) != 0) throw std::runtime_error("ar2ino emulator: no pipe");
  board_ = std::make_unique<Board>(*this);
  thread_ = std::thread([this] { serve(); });
}

Emulator::~Emulator() {
  const char stop = 1;
  while (write(stop_pipe_[1], &stop, 1) < 0) {
  }
  thread_.join();
  for (int fd : {stop_pipe_[0], stop_pipe_[1], slave_, master_}) close(fd);
}

void Emulator::set_analog_input(int pin, std::int32_t reading) {
  analog_in_[index(pin)].store(reading);
}
void Emulator::set_digital_input(int pin, bool level) { digital_in_[index(pin)].store(level); }
void Emulator::set_encoder_count(int pin, std::int32_t count) { encoder_[index(pin)].store(count); }

std::vector<Request> Emulator::requests() const {
  std::lock_guard lock(log_mutex_);
  return requests_;
}

std::size_t Emulator::request_count() const {
  std::lock_guard lock(log_mutex_);
  return request_count_;
}

bool Emulator::wait_for_requests(std::size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(log_mutex_);
  return log_changed_.wait_for(lock, timeout, [&] { return request_count_ >= n; });
}

void Emulator::on_request(std::function<void(const Request&)> callback) {
  std::lock_guard lock(log_mutex_);
  callback_ = std::move(callback);
}

void Emulator::hold_answers(bool hold) {
  std::lock_guard lock(write_mutex_);
  holding_ = hold;
  if (!hold && !held_.empty()) {
    write_to_host(held_.data(), held_.size());
    held_.clear();
  }
}

void Emulator::send_raw(const std::vector<std::uint8_t>& bytes) {
  std::lock_guard lock(write_mutex_);
  write_to_host(bytes.data(), bytes.size());
}

int Emulator::unread_by_host() const {
  int n = -1;
  ioctl(slave_, FIONREAD, &n);
  return n;
}

void Emulator::write_to_host(const std::uint8_t* bytes, std::size_t n) {
  while (n > 0) {
    const ssize_t w = write(master_, bytes, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;  // the line is full: what is left is lost, as on a real line
    bytes += w;
    n -= static_cast<std::size_t>(w);
  }
}

void Emulator::send_answer(const std::uint8_t* bytes, std::size_t n) {
  std::lock_guard lock(write_mutex_);
  if (holding_) {
    held_.insert(held_.end(), bytes, bytes + n);
    return;
  }
  // A host that has stopped reading, or has gone, must not stall the board:
  // past a backlog the answer is dropped whole (discarding the queue instead
  // could cut an answer in two and leave the host out of step).
  if (unread_by_host() > kBacklogLimit) return;
  write_to_host(bytes, n);
}

void Emulator::carried_out(const Request& r) {
  std::function<void(const Request&)> callback;
  {
    std::lock_guard lock(log_mutex_);
    ++request_count_;
    if (keep_requests_) requests_.push_back(r);
    callback = callback_;
  }
  log_changed_.notify_all();
  if (callback) callback(r);
}

void Emulator::serve() {
  ar2ino::Firmware firmware(*board_);
  Request current{};
  for (;;) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    // A request comes in one write; a pause inside one means lost bytes.
    const int ready = poll(fds, 2, firmware.pending() > 0 ? 50 : -1);
    if (ready == 0) {
      firmware.line_idle();
      continue;
    }
    if (ready < 0) continue;
    if (fds[1].revents != 0) return;
    std::uint8_t buf[256];
    const ssize_t got = read(master_, buf, sizeof buf);
    for (ssize_t k = 0; k < got; ++k) {
      current[firmware.pending()] = buf[k];
      const bool completes = firmware.pending() == ar2ino::kRequestSize - 1;
      firmware.receive(buf[k]);
      if (completes) carried_out(current);
    }
  }
}

}  // namespace ar2ino_emulator
