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
// producer writes over the oldest sample, so the loop never waits and the
// consumer always gets the most recent samples; the consumer counts what was
// written over.
//
// The producer never reads what the consumer writes: a full ring costs the
// loop exactly what an empty one does, and the consumer's progress never
// moves a cache line the loop then has to fetch back. Each slot carries a
// sequence word, odd while the producer writes it and 2k+2 once it holds
// sample k: the consumer copies a slot and keeps the copy only if the word
// said "sample k" before and after (a per-slot seqlock). The slot words are
// atomics so that a copy torn by the producer is never undefined behaviour;
// they are stored with release and loaded with acquire order, so that a
// copy that read any word of a newer sample also sees that sample's odd
// sequence word (on x86 these are plain moves, like the relaxed ones, and
// ThreadSanitizer understands them, which it does not fences).
template <std::size_t Words, std::size_t Capacity>
class DroppingRing {
  static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "capacity: a power of two");

 public:
  struct Slot {
    std::atomic<std::uint64_t> sequence{0};
    std::atomic<std::size_t> used{0};
    std::atomic<std::uint64_t> words[Words];
  };
  // Lets a producer write a sample straight into its slot.
  class Writer {
   public:
    explicit Writer(Slot& s) : slot_(s) {}
    void put(std::size_t i, std::uint64_t w) { slot_.words[i].store(w, std::memory_order_release); }

   private:
    Slot& slot_;
  };

  DroppingRing() : slots_(new Slot[Capacity]) {}

  // Producer. fill(Writer&) writes words 0..n-1 and returns n (1..Words).
  template <class Fill>
  void push(Fill&& fill) {
    const std::uint64_t h = head_.load(std::memory_order_relaxed);
    Slot& s = slots_[h & (Capacity - 1)];
    s.sequence.store(2 * h + 1, std::memory_order_relaxed);
    Writer w(s);
    s.used.store(fill(w), std::memory_order_release);
    s.sequence.store(2 * h + 2, std::memory_order_release);
    head_.store(h + 1, std::memory_order_release);
  }

  // Consumer. Copies the oldest sample still held into out (room for Words
  // words) and returns its word count, or 0 when the ring is empty.
  std::size_t pop(std::uint64_t* out) {
    std::uint64_t t = tail_.load(std::memory_order_relaxed);
    for (;;) {
      const std::uint64_t h = head_.load(std::memory_order_acquire);
      if (t == h) break;
      if (h - t > Capacity) {  // written over since: lost
        lost_ += h - Capacity - t;
        t = h - Capacity;
      }
      Slot& s = slots_[t & (Capacity - 1)];
      const std::uint64_t before = s.sequence.load(std::memory_order_acquire);
      if (before == 2 * t + 2) {
        std::size_t n = s.used.load(std::memory_order_acquire);
        if (n > Words) n = Words;  // only a torn copy can say so; it is thrown away below
        for (std::size_t i = 0; i < n; ++i) out[i] = s.words[i].load(std::memory_order_acquire);
        if (s.sequence.load(std::memory_order_relaxed) == before) {
          tail_.store(t + 1, std::memory_order_relaxed);
          return n;
        }
      }
      // The producer is writing a newer sample over this one, or has.
      ++lost_;
      ++t;
    }
    tail_.store(t, std::memory_order_relaxed);
    return 0;
  }

  // Samples dropped so far: those the consumer found written over, and
  // those written over since its last pop. Consumer side.
  std::uint64_t dropped() const {
    const std::uint64_t h = head_.load(std::memory_order_acquire);
    const std::uint64_t t = tail_.load(std::memory_order_relaxed);
    return lost_ + (h - t > Capacity ? h - t - Capacity : 0);
  }
  static constexpr std::size_t capacity() { return Capacity; }

 private:
  std::unique_ptr<Slot[]> slots_;
  alignas(64) std::atomic<std::uint64_t> head_{0};  // next sample the producer writes
  // The consumer's own: never read by the producer.
  alignas(64) std::atomic<std::uint64_t> tail_{0};  // oldest sample not yet taken
  std::uint64_t lost_ = 0;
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
