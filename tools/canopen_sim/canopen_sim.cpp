/*
 * Plays a serial CAN adapter with CANopen nodes behind it, on a pseudo-terminal that a client
 * opens like a real device. A serving thread cuts the incoming bytes into lines, answers the
 * adapter commands itself and passes decoded CAN frames to every node, whose answers go back as
 * encoded lines. Node state, simulated time and the record of received frames are handled under
 * one mutex while a frame is processed. Nodes are added without that mutex, so add them before
 * start().
 */
#include "canopen_sim.hpp"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "slcan.hpp"

namespace orvel::sim {
namespace {

// The monotonic clock does not jump when the system time is set, so the nodes never see a step
// caused by that.
double monotonic_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// A write may take only part of the data, so the loop goes on from where it stopped. On an error
// other than EINTR the rest is dropped without a report.
void write_all(int fd, const std::string& s) {
  std::size_t at = 0;
  while (at < s.size()) {
    const ssize_t n = ::write(fd, s.data() + at, s.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    at += static_cast<std::size_t>(n);
  }
}

}  // namespace

// The first frame advances the nodes by the time since construction, not since start().
Simulator::Simulator(SimOptions options) : options_(std::move(options)) {
  if (!options_.clock) options_.clock = monotonic_seconds;
  last_time_ = options_.clock();
}

// The eventfd write wakes the poll in serve(), which has no timeout. The join comes before the
// closes because the thread still uses these descriptors.
Simulator::~Simulator() {
  if (server_.joinable()) {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
    server_.join();
  }
  for (int fd : {master_, slave_, wake_})
    if (fd >= 0) ::close(fd);
}

void Simulator::add_node(NodeKind kind, uint8_t id) { nodes_.emplace_back(kind, id, options_.physics); }

void Simulator::add_baumer(uint8_t id, uint16_t request_cob, uint16_t answer_cob) {
  nodes_.emplace_back(NodeKind::kBaumer, id, options_.physics);
  nodes_.back().set_sdo_cob_ids(request_cob, answer_cob);
}

// Throws for an unknown id; if two nodes share an id, the one added first is returned.
Node& Simulator::node(uint8_t id) {
  for (auto& n : nodes_)
    if (n.id() == id) return n;
  throw std::out_of_range("no simulated node " + std::to_string(id));
}

// On failure returns false with the reason in error; descriptors already opened are left for the
// destructor to close.
bool Simulator::start(std::string& error) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  char name[128] = {};
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 ||
      ptsname_r(master_, name, sizeof name) != 0) {
    error = std::string("no pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  path_ = name;
  // Held open so that the line stays raw (no echo of our answers) before and
  // between clients, and so that the master never sees a hang-up.
  slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios tio{};
  if (slave_ < 0 || tcgetattr(slave_, &tio) != 0) {
    error = std::string("cannot open ") + name + ": " + std::strerror(errno);
    return false;
  }
  // Raw mode also keeps the terminal from turning the '\r' that ends a reply into '\n' before the
  // client reads it.
  cfmakeraw(&tio);
  tcsetattr(slave_, TCSANOW, &tio);
  wake_ = eventfd(0, EFD_CLOEXEC);
  if (wake_ < 0) {
    error = std::string("no event descriptor: ") + std::strerror(errno);
    return false;
  }
  // Started last, since serve() uses both master_ and wake_ from its first poll.
  server_ = std::thread([this] { serve(); });
  return true;
}

void Simulator::serve() {
  // Kept across reads, because a line may arrive in pieces: "t60" in one read and the rest in the
  // next still form one command.
  std::string line;
  char buf[512];
  for (;;) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {wake_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EIO)) continue;
    if (n <= 0) return;
    std::string reply;
    for (ssize_t k = 0; k < n; ++k) {
      // Either character ends a line. After "\r\n" the '\n' finds an empty line and is ignored, so
      // handle_line always gets at least one character from here.
      if (buf[k] == '\r' || buf[k] == '\n') {
        if (!line.empty()) reply += handle_line(line);
        line.clear();
      } else if (line.size() < 64) {
        // Characters past the 64th are dropped until the line ends, which bounds the buffer when a
        // client never sends a terminator.
        line.push_back(buf[k]);
      }
    }
    if (!reply.empty()) write_all(master_, reply);
  }
}

// Lowercasing starts at index 1 because the case of the first letter carries meaning: 't' is a
// standard frame, 'T' an extended one.
std::string Simulator::encode_line(const CanFrame& f) const {
  std::string s = can::slcan::encode(f);
  if (options_.lowercase)
    for (std::size_t k = 1; k < s.size(); ++k)
      s[k] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[k])));
  if (options_.crlf) s.push_back('\n');
  return s;
}

// Expects a non-empty line. Success is answered with a carriage return, failure with a bell
// character alone.
std::string Simulator::handle_line(const std::string& line) {
  const std::string ok = options_.crlf ? "\r\n" : "\r";
  const std::string error = "\a";
  switch (line[0]) {
    case 'O': channel_open_ = true; return ok;
    case 'C': channel_open_ = false; return ok;
    case 'S':
      // The whole condition decides between ok and error: "S6" is accepted while the channel is
      // closed and refused after "O", and "S9" is always refused.
      return line.size() == 2 && line[1] >= '0' && line[1] <= '8' && !channel_open_ ? ok : error;
    case 'V': return "V1013" + ok;
    case 'N': return "NSIM1" + ok;
    case 'F': return "F00" + ok;
    case 'Z': return ok;  // time stamps: never added by this adapter
    case 't':
    case 'T':
    case 'r':
    case 'R': {
      auto f = can::slcan::decode_line(line);
      if (!f || !channel_open_) return error;
      // The acknowledgement goes first, then the nodes' answers in the same reply, so the client
      // sees its frame confirmed before any response to it.
      std::string reply = (f->extended ? "Z" : "z") + ok;
      for (const CanFrame& a : handle(*f)) reply += encode_line(a);
      return reply;
    }
    default: return error;
  }
}

// Waiters are notified after the lock is released, so a woken wait_received() can take the mutex
// at once.
std::vector<CanFrame> Simulator::handle(const CanFrame& f) {
  std::vector<CanFrame> answers;
  {
    std::lock_guard lock(mu_);
    answers = handle_locked(f);
  }
  received_cv_.notify_all();
  return answers;
}

// The caller holds mu_. Simulated time moves only here: with the last frame at 2.0 s and this one
// at 2.5 s, each node first advances 0.5 s, so it answers from its current state.
std::vector<CanFrame> Simulator::handle_locked(const CanFrame& f) {
  const double now = options_.clock();
  for (auto& n : nodes_) n.advance(now - last_time_);
  last_time_ = now;
  // Counted even when frames are not kept, so wait_received() works in both cases.
  ++received_count_;
  if (options_.keep_received) received_.push_back(f);
  // The callback runs with mu_ held, so it must not call received(), clear_received() or handle(),
  // which lock it again.
  if (options_.on_frame) options_.on_frame(f, true);
  std::vector<CanFrame> answers;
  // Nodes append in the order they were added; their answers are not passed on to the other nodes.
  for (auto& n : nodes_) n.on_frame(f, answers);
  if (options_.on_frame)
    for (const auto& a : answers) options_.on_frame(a, false);
  return answers;
}

std::vector<CanFrame> Simulator::received() const {
  std::lock_guard lock(mu_);
  return received_;
}

// The count is reset too, so a later wait_received(1) waits for a new frame.
void Simulator::clear_received() {
  std::lock_guard lock(mu_);
  received_.clear();
  received_count_ = 0;
}

// Returns at once if enough frames have already arrived, and false if the timeout passes first.
bool Simulator::wait_received(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mu_);
  return received_cv_.wait_for(lock, timeout, [&] { return received_count_ >= count; });
}

}  // namespace orvel::sim
