// What passes between the model loop and the monitor's server thread: the
// ring of watched signal values, the queue of commands (watch lists and
// parameter writes) and the queue of answers to the writes.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

#include "pyblock.h"
#include "spsc.hpp"

namespace orvel::monitor {

constexpr std::size_t kMaxWatched = 64;  // signals watched at once, all pages together
// A sample: the period's number (from 0), its model time, the watch list's
// generation, then the watched values in list order.
constexpr std::size_t kSampleHeaderWords = 3;
constexpr std::size_t kSampleWords = kSampleHeaderWords + kMaxWatched;
constexpr std::size_t kRingSlots = 4096;  // 0.8 s at 5,000 periods per second
constexpr std::size_t kQueueSlots = 64;
// Commands applied after one period at most: bounds what a burst of writes
// adds to a period.
constexpr int kCommandsPerPeriod = 4;
constexpr std::size_t kReasonSize = 320;  // a block's refusal, as its check words it

inline std::uint64_t to_bits(double x) {
  std::uint64_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}
inline double from_bits(std::uint64_t u) {
  double x;
  std::memcpy(&x, &u, sizeof x);
  return x;
}

struct Command {
  enum class Kind : std::uint32_t { kWatch, kSet } kind = Kind::kWatch;
  // kWatch: the new list of signal addresses, known by its generation.
  std::uint32_t generation = 0;
  std::uint32_t count = 0;
  const double* signals[kMaxWatched] = {};
  // kSet: one entry, real or integer, and the value to store; the block's
  // dispatcher and record, whose own check must accept the new value.
  std::uint64_t request = 0;
  double* real_target = nullptr;
  int* int_target = nullptr;
  double value = 0;
  void (*dispatcher)(int, python_block*) = nullptr;
  python_block* record = nullptr;
};

struct Answer {
  std::uint64_t request;
  double value;               // read back after the write: what took effect
  std::uint64_t after_period;  // written after this period: in effect from the next
  bool refused = false;        // the block refused the value, which was taken back
  char reason[kReasonSize] = {};  // the block's refusal
};

using SampleRing = DroppingRing<kSampleWords, kRingSlots>;

// Ring is SampleRing; a benchmark puts another ring of the same interface
// beside it.
template <class Ring>
class BasicChannel {
 public:
  // The model module, during the period run at model time t, once the
  // outer pass is done: the sample holds the values the recording blocks
  // saw, before a sub-step loop rewrites some of them. No allocation, lock
  // or system call.
  void sample(double t) noexcept {
    if (sampled_) return;
    sampled_ = true;
    if (!sampled_by_module_) {
      sampled_by_module_ = true;
      sampled_by_module.store(true, std::memory_order_relaxed);
    }
    push_sample(t);
  }

  // The model loop, after the period run at model time t: the sample, unless
  // the module took it, then the pending commands. No allocation, lock or
  // system call.
  void after_period(double t) noexcept {
    if (!sampled_) push_sample(t);
    sampled_ = false;
    const std::uint64_t k = next_period_++;
    for (int i = 0; i < kCommandsPerPeriod && commands.pop(scratch_); ++i) apply(scratch_, k);
    time_bits.store(to_bits(t), std::memory_order_relaxed);
    // Release: the records MODEL_init filled are complete for whoever sees a period.
    periods.store(k + 1, std::memory_order_release);
  }

  Ring samples;
  SpscQueue<Command, kQueueSlots> commands;  // server -> loop
  SpscQueue<Answer, kQueueSlots> answers;    // loop -> server; never fuller than commands
  std::atomic<std::uint64_t> periods{0};     // periods run
  std::atomic<std::uint64_t> time_bits{0};   // model time of the last period
  std::atomic<bool> sampled_by_module{false};  // the module calls sample()

 private:
  void push_sample(double t) noexcept {
    if (watch_count_ == 0) return;
    const std::uint64_t k = next_period_;
    samples.push([&](typename Ring::Writer& w) {
      w.put(0, k);
      w.put(1, to_bits(t));
      w.put(2, watch_generation_);
      for (std::uint32_t i = 0; i < watch_count_; ++i)
        w.put(kSampleHeaderWords + i, to_bits(*watch_[i]));
      return kSampleHeaderWords + watch_count_;
    });
  }

  void apply(const Command& c, std::uint64_t k) noexcept {
    if (c.kind == Command::Kind::kWatch) {
      watch_generation_ = c.generation;
      watch_count_ = c.count <= kMaxWatched ? c.count : kMaxWatched;
      for (std::uint32_t i = 0; i < watch_count_; ++i) watch_[i] = c.signals[i];
      return;
    }
    // The value is written where the block reads it, then the block's own
    // check (the one its init runs) sees the record as the next period
    // would; a refusal takes the old value back before that period.
    Answer& a = answer_;
    a.request = c.request;
    a.after_period = k;
    a.refused = false;
    const char* reason = nullptr;
    if (c.real_target != nullptr) {
      const double old = *c.real_target;
      *c.real_target = c.value;
      if (c.dispatcher != nullptr && c.record != nullptr)
        reason = orvel_check_block(c.dispatcher, c.record);
      if (reason != nullptr) *c.real_target = old;
      a.value = *c.real_target;
    } else {
      const int old = *c.int_target;
      *c.int_target = static_cast<int>(c.value);  // the server checked it is a whole int
      if (c.dispatcher != nullptr && c.record != nullptr)
        reason = orvel_check_block(c.dispatcher, c.record);
      if (reason != nullptr) *c.int_target = old;
      a.value = *c.int_target;
    }
    if (reason != nullptr) {
      a.refused = true;
      std::size_t n = 0;
      for (; n + 1 < kReasonSize && reason[n] != '\0'; ++n) a.reason[n] = reason[n];
      a.reason[n] = '\0';
    }
    answers.push(a);
  }

  // Owned by the model loop.
  std::uint64_t next_period_ = 0;
  bool sampled_ = false;            // this period's sample is taken
  bool sampled_by_module_ = false;  // a loop-side copy of sampled_by_module
  std::uint32_t watch_generation_ = 0;
  std::uint32_t watch_count_ = 0;
  const double* watch_[kMaxWatched] = {};
  Command scratch_;  // a member: a command is too large to clear every period
  Answer answer_;    // the same, for an answer with its reason
};

using Channel = BasicChannel<SampleRing>;

// The running monitor's channel, or null: set before the model loop starts,
// cleared after it ended (monitor_loop.cpp).
extern Channel* g_loop_channel;

}  // namespace orvel::monitor
