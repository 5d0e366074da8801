// Lock-free single-producer/single-consumer tables between the model loop
// and the monitor's server thread. Neither side ever waits for the other,
// allocates or makes a system call: the storage is fixed at construction.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace orvel::monitor {

// Ring of samples from the model loop (producer) to the server thread
// (consumer). A sample is up to Words 64-bit words. When the ring is full the
// producer drops the oldest sample and counts it, so the loop never waits and
// the consumer always gets the most recent samples.
//
// Dropping takes the oldest slot away from the consumer, which may be reading
// it at that moment: the consumer claims a slot only after copying it, by
// moving the read index forward with a compare-and-swap, and throws its copy
// away when the producer moved the index first. The slot words are atomics so
// that such a torn copy is never undefined behaviour.
template <std::size_t Words, std::size_t Capacity>
class DroppingRing {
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

  DroppingRing() : slots_(new Slot[Capacity]) {}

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

// Bounded queue of records from one thread to another; a full queue refuses
// the record and the producer says so to whoever asked.
template <class T, std::size_t Capacity>
class SpscQueue {
  static_assert(std::is_trivially_copyable_v<T>, "records are copied as they are");
  static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "capacity: a power of two");

 public:
  SpscQueue() : items_(new T[Capacity]) {}

  bool push(const T& item) {
    const std::uint64_t h = head_.load(std::memory_order_relaxed);
    if (h - tail_.load(std::memory_order_acquire) == Capacity) return false;
    items_[h & (Capacity - 1)] = item;
    head_.store(h + 1, std::memory_order_release);
    return true;
  }

  bool pop(T& item) {
    const std::uint64_t t = tail_.load(std::memory_order_relaxed);
    if (t == head_.load(std::memory_order_acquire)) return false;
    item = items_[t & (Capacity - 1)];
    tail_.store(t + 1, std::memory_order_release);
    return true;
  }

  static constexpr std::size_t capacity() { return Capacity; }

 private:
  std::unique_ptr<T[]> items_;
  alignas(64) std::atomic<std::uint64_t> head_{0};
  alignas(64) std::atomic<std::uint64_t> tail_{0};
};

}  // namespace orvel::monitor
