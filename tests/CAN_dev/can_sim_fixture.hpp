// A simulated CAN bus for block tests: simulated nodes behind the SLCAN
// backend on a pseudo-terminal, pauses recorded instead of slept, and the
// bus closed again after every test.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "can_bus.hpp"
#include "can_frame.hpp"
#include "can_pause.hpp"
#include "canopen.h"
#include "canopen_sim.hpp"
#include "fake_services.hpp"

namespace orvel::can {
// Failures print frames as "601 [8] 2B 40 60 00 ...".
inline void PrintTo(const CanFrame& f, std::ostream* os) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%03X", static_cast<unsigned>(f.id));
  *os << buf << " [" << int(f.len) << "]";
  for (int i = 0; i < f.len; ++i) {
    std::snprintf(buf, sizeof buf, " %02X", f.data[i]);
    *os << buf;
  }
}
}  // namespace orvel::can

namespace orvel_test {

using orvel::can::CanFrame;

inline CanFrame frame(uint16_t id, std::initializer_list<uint8_t> bytes) {
  CanFrame f;
  f.id = id;
  f.len = static_cast<uint8_t>(bytes.size());
  int i = 0;
  for (uint8_t b : bytes) f.data[i++] = b;
  return f;
}

// One pause of a start-up sequence: how many frames had been sent when it
// was taken, and how long it was.
struct Pause {
  uint64_t after_frames;
  unsigned microseconds;
  bool operator==(const Pause&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Pause& p) {
  return os << "{after " << p.after_frames << " frames, " << p.microseconds << " us}";
}

inline std::vector<Pause>& recorded_pauses() {
  static std::vector<Pause> pauses;
  return pauses;
}
inline void record_pause(unsigned us) {
  recorded_pauses().push_back({orvel::can::frames_sent(), us});
}

class SimulatedBus : public ::testing::Test {
 protected:
  static constexpr double kTsamp = 20.0;

  // Override to choose the nodes; an EPOS at node 1 by default.
  virtual void add_nodes(orvel::sim::Simulator& sim) { sim.add_node(orvel::sim::NodeKind::kEpos, 1); }
  virtual orvel::sim::SimOptions sim_options() {
    orvel::sim::SimOptions o;
    o.clock = clock_.function();
    return o;
  }

  void SetUp() override {
    // A read waits up to a quarter of this for its answer: long enough for
    // any loaded machine, and only paid when a node stays silent.
    orvel_test::set_Tsamp(kTsamp);
    previous_pause_ = orvel::can::set_pause_function(record_pause);
    recorded_pauses().clear();
    sim_ = std::make_unique<orvel::sim::Simulator>(sim_options());
    add_nodes(*sim_);
    std::string error;
    ASSERT_TRUE(sim_->start(error)) << error;
    sent_at_start_ = orvel::can::frames_sent();
  }

  void TearDown() override {
    while (orvel::can::open_count() > 0) canClose();
    sim_.reset();
    orvel::can::set_pause_function(previous_pause_);
    orvel_test::set_Tsamp(0.0002);
  }

  const std::string& device() const { return sim_->device_path(); }
  // The adapter goes away (its pty master closes), as one unplugged mid-run.
  void unplug() { sim_.reset(); }
  orvel::sim::Simulator& sim() { return *sim_; }

  // Frames sent through the library since the test began.
  uint64_t sent() const { return orvel::can::frames_sent() - sent_at_start_; }

  // The frames the nodes received, once `expected.size()` of them arrived;
  // the library must have sent exactly that many.
  void expect_bus(const std::vector<CanFrame>& expected) {
    EXPECT_EQ(sent(), expected.size()) << "frames handed to sendMsg";
    ASSERT_TRUE(sim_->wait_received(expected.size(), std::chrono::seconds(10)))
        << "only " << sim_->received().size() << " frames reached the bus";
    EXPECT_EQ(sim_->received(), expected);
  }

  // Waits until the nodes have taken every frame sent so far, so that a
  // clock step comes after them.
  void settle() {
    ASSERT_TRUE(sim_->wait_received(sent(), std::chrono::seconds(10))) << "frames lost";
  }

  // Pauses relative to the frames sent since the test began.
  std::vector<Pause> pauses() const {
    std::vector<Pause> p = recorded_pauses();
    for (auto& x : p) x.after_frames -= sent_at_start_;
    return p;
  }

  template <class F>
  auto node(uint8_t id, F f) {
    return sim_->with_node(id, f);
  }
  void preset(uint8_t id, uint16_t index, uint8_t sub, uint32_t value) {
    ASSERT_TRUE(node(id, [&](orvel::sim::Node& n) { return n.set_object(index, sub, value); }))
        << "node " << int(id) << " has no object " << std::hex << index << "/" << int(sub);
  }

  orvel::sim::ManualClock clock_;

 private:
  std::unique_ptr<orvel::sim::Simulator> sim_;
  orvel::can::PauseFunction previous_pause_ = nullptr;
  uint64_t sent_at_start_ = 0;
};

}  // namespace orvel_test
