// A TCPsocketAsync instance on a record of its own, for the tests.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "blocks.h"
#include "TCPdqf.h"
#include "block_under_test.hpp"

namespace orvel_test {

// Outputs start at this value, so that a test sees whether they were written.
constexpr double kUntouched = -7.25;

struct AsyncBlockParams {
  int nin = 1, nout = 0;
  int port = 0;
  int queue_length = 0;
  int decimation = 0;
  std::string host = "127.0.0.1";
};

class AsyncBlock {
 public:
  explicit AsyncBlock(const AsyncBlockParams& p)
      : b_(std::vector<double>(static_cast<std::size_t>(p.nin), 0.0),
           std::vector<double>(static_cast<std::size_t>(p.nout), kUntouched), {},
           {p.port, p.queue_length, 0, p.decimation, 0}, p.host) {}
  ~AsyncBlock() {
    if (b_.record()->ptrPar != nullptr) end();
  }
  void init() { TCPsocketAsync(FLAG_INIT, b_.record()); }
  void step() { TCPsocketAsync(FLAG_OUTPUT, b_.record()); }
  void end() { TCPsocketAsync(FLAG_END, b_.record()); }
  // Sets the inputs and runs one output step.
  void step(const std::vector<double>& inputs) {
    for (std::size_t i = 0; i < inputs.size(); ++i) b_.input(static_cast<int>(i)) = inputs[i];
    step();
  }
  std::vector<double> outputs() {
    std::vector<double> v;
    for (int j = 0; j < b_.record()->nout; ++j) v.push_back(b_.output(j));
    return v;
  }
  tcp_txrx_state_t& state() { return *static_cast<tcp_txrx_state_t*>(b_.record()->ptrPar); }
  BlockUnderTest& block() { return b_; }

  // Values the sender has taken out of the queue (written to the socket).
  uint32_t sent_values() {
    return std::atomic_ref<uint32_t>(state().dqf.locout).load(std::memory_order_acquire);
  }
  bool reader_stopped() {
    return std::atomic_ref<char>(state().rx_terminated).load(std::memory_order_acquire) != 0;
  }
  // The sender sets its flag with a release store, as the reader does.
  bool sender_stopped() {
    return std::atomic_ref<char>(state().tx_terminated).load(std::memory_order_acquire) != 0;
  }
  // First value of the frame the reader has handed over and the model thread
  // has not taken yet, if any.
  bool fresh_frame_starts_with(double first) {
    const int slot = std::atomic_ref<int>(state().rxbuff_to_apply).load();
    return (slot & TCP_RXBUFF_FRESH) != 0 && state().rxbuff[slot & 0xff][0] == first;
  }

 private:
  BlockUnderTest b_;
};

}  // namespace orvel_test
