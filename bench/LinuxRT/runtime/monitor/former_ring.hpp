// The sample ring as it was before its producer stopped touching the
// consumer's index: when full, each push moved the read index with a
// compare-and-swap, a cache line the server thread also writes. Kept only
// to be measured beside the ring in use (monitor_bench).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace orvel::monitor::bench {

template <std::size_t Words, std::size_t Capacity>
class FormerDroppingRing {
  static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "capacity: a power of two");

 public:
  struct Slot {
    std::atomic<std::size_t> used{0};
    std::atomic<std::uint64_t> words[Words];
  };
  // Lets a producer write a sample straight into its slot.
  class Writer {
   public:
    explicit Writer(Slot& s) : slot_(s) {}
    void put(std::size_t i, std::uint64_t w) { slot_.words[i].store(w, std::memory_order_relaxed); }

   private:
    Slot& slot_;
  };

  FormerDroppingRing() : slots_(new Slot[Capacity]) {}

  // Producer. fill(Writer&) writes words 0..n-1 and returns n (1..Words).
  template <class Fill>
  void push(Fill&& fill) {
    const std::uint64_t h = head_.load(std::memory_order_relaxed);
    std::uint64_t t = tail_.load(std::memory_order_acquire);
    if (h - t == Capacity) {
      // On failure the consumer has just freed a slot: nothing to drop.
      if (tail_.compare_exchange_strong(t, t + 1, std::memory_order_acq_rel,
                                        std::memory_order_acquire))
        dropped_.store(dropped_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    Slot& s = slots_[h & (Capacity - 1)];
    Writer w(s);
    s.used.store(fill(w), std::memory_order_relaxed);
    head_.store(h + 1, std::memory_order_release);
  }

  // Consumer. Copies the oldest sample into out (room for Words words) and
  // returns its word count, or 0 when the ring is empty.
  std::size_t pop(std::uint64_t* out) {
    for (;;) {
      std::uint64_t t = tail_.load(std::memory_order_acquire);
      if (t == head_.load(std::memory_order_acquire)) return 0;
      Slot& s = slots_[t & (Capacity - 1)];
      std::size_t n = s.used.load(std::memory_order_relaxed);
      if (n > Words) n = Words;  // only a torn copy can say so; it is thrown away below
      for (std::size_t i = 0; i < n; ++i) out[i] = s.words[i].load(std::memory_order_relaxed);
      if (tail_.compare_exchange_strong(t, t + 1, std::memory_order_acq_rel,
                                        std::memory_order_relaxed))
        return n;
      // The producer dropped this sample while it was being copied.
    }
  }

  // Samples dropped so far (read by the consumer, written by the producer).
  std::uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }
  static constexpr std::size_t capacity() { return Capacity; }

 private:
  std::unique_ptr<Slot[]> slots_;
  alignas(64) std::atomic<std::uint64_t> head_{0};  // next slot the producer writes
  alignas(64) std::atomic<std::uint64_t> tail_{0};  // oldest slot not yet taken
  alignas(64) std::atomic<std::uint64_t> dropped_{0};
};

}  // namespace orvel::monitor::bench
