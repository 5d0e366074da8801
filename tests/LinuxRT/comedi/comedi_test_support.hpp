// What the Comedi block tests share: the dispatchers, a clean registry and
// simulator for every test, output capture, and a child process for the
// start-up failures that end the process.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "blocks.h"
#include "block_under_test.hpp"
#include "comedi_registry.hpp"
#include "comedi_sim/comedi_sim.hpp"

extern "C" {
int ni_gpct_start_encoder(comedi_t* device, unsigned int subdevice, unsigned int initial_value,
                          int a, int b, int z);
}

namespace comedi_test {

// Captures what the process writes to standard output and error until
// stop() (or destruction).
class CapturedOutput {
 public:
  CapturedOutput();
  ~CapturedOutput();
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;
  void stop();
  const std::string& out() {
    stop();
    return out_;
  }
  const std::string& err() {
    stop();
    return err_;
  }

 private:
  int saved_out_ = -1, saved_err_ = -1;
  std::FILE* out_file_ = nullptr;
  std::FILE* err_file_ = nullptr;
  std::string out_, err_;
};

struct ChildResult {
  int exit_status = -1;  // exit code; kReturned when the body came back; -1 on a signal
  int term_signal = 0;
  std::string out, err;
  std::vector<std::string> calls;  // comedilib calls the body made, up to the end
};
// Exit code of a child whose body returned instead of ending the process.
inline constexpr int kReturned = 86;

// Runs body in a forked copy of this process and collects its streams and
// the simulator's calls, however the child ends.
ChildResult run_in_child(const std::function<void()>& body);

// The next nothrow allocation of a record fails (set in a child only).
void fail_next_allocation();

// Every test starts from an empty registry and a simulator without boards.
class ComediTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// An NI-like board: analog input (16 channels, ranges -10..10, -5..5, a
// degenerate 0..0, an inverted 5..-5), analog output (2 channels, ranges
// -10..10, 0..5, 2..5), DIO (8 lines), counter (3 channels), DI (4), DO (4).
namespace board {
inline constexpr unsigned AI = 0, AO = 1, DIO = 2, COUNTER = 3, DI = 4, DO = 5;
}
comedi_sim::Board full_board();
// A board with only the given subdevice types, in this order, each with
// eight channels and range -10..10.
comedi_sim::Board board_of(std::initializer_list<int> types);

// The calls that release a board (comedi_unlock, comedi_close), in order.
std::vector<std::string> release_calls(const std::vector<std::string>& calls);

}  // namespace comedi_test
