// A CAN bus with simulated CANopen nodes behind an SLCAN adapter served on a
// pseudo-terminal: what a model's CAN blocks see of real drives, without
// hardware. Every frame received is logged.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim_node.hpp"

namespace orvel::sim {

struct SimOptions {
  Physics physics;
  // Seconds on any monotonic scale; the motion follows it. Tests hand in a
  // clock of their own to make motion deterministic.
  std::function<double()> clock;
  // How the adapter writes its lines: "\r\n" endings, lower-case hex.
  bool crlf = false;
  bool lowercase = false;
  // Without it received() stays empty and only the frames are counted: a
  // long run sends frames every period.
  bool keep_received = true;
  // Called on the serving thread for every frame in (true) and out (false).
  std::function<void(const CanFrame&, bool received)> on_frame;
};

class Simulator {
 public:
  explicit Simulator(SimOptions options = {});
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Nodes are added before start().
  void add_node(NodeKind kind, uint8_t id);
  void add_baumer(uint8_t id, uint16_t request_cob, uint16_t answer_cob);

  // Opens the pseudo-terminal and starts serving it. False with a reason.
  bool start(std::string& error);
  // Path a client opens, such as /dev/pts/7.
  const std::string& device_path() const { return path_; }

  // Frames received from the bus so far, in order (empty unless kept).
  std::vector<CanFrame> received() const;
  void clear_received();
  // Waits until at least `count` frames were received since the last
  // clear_received(); false on timeout.
  bool wait_received(std::size_t count, std::chrono::milliseconds timeout) const;

  // Runs `f` on a node while the serving thread keeps still.
  template <class F>
  auto with_node(uint8_t id, F f) {
    std::lock_guard lock(mu_);
    return f(node(id));
  }

  // Handles one frame as if it came from the bus and returns the answers
  // (without the pseudo-terminal; the frame is logged as well).
  std::vector<CanFrame> handle(const CanFrame& f);
  // Handles one SLCAN line from the client; returns what the adapter writes back.
  std::string handle_line(const std::string& line);

 private:
  Node& node(uint8_t id);
  void serve();
  std::vector<CanFrame> handle_locked(const CanFrame& f);
  std::string encode_line(const CanFrame& f) const;

  SimOptions options_;
  std::vector<Node> nodes_;
  double last_time_ = 0;
  bool channel_open_ = false;

  int master_ = -1, slave_ = -1, wake_ = -1;
  std::string path_;
  std::thread server_;

  mutable std::mutex mu_;
  mutable std::condition_variable received_cv_;
  std::vector<CanFrame> received_;
  std::size_t received_count_ = 0;
};

// A clock a test moves by hand.
class ManualClock {
 public:
  double now() const { return t_.load(); }
  void advance(double seconds) { t_.store(t_.load() + seconds); }
  std::function<double()> function() {
    return [this] { return now(); };
  }

 private:
  std::atomic<double> t_{0};
};

}  // namespace orvel::sim
