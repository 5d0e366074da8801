// The one lock-free hand-over of whole values from a reader thread to the
// model thread: a triple buffer. The reader fills its back slot and
// publishes it, swapping it into the middle; the model thread takes the
// middle slot when it is fresh, swapping its front slot in. Neither side
// ever waits, the model thread sees the newest complete value, and a value
// it never took is replaced by a newer one.
//
// The three slot indices may live in a C record that other code shares
// (the asynchronous TCP block's), so the protocol works on an int that holds
// the middle index; TripleBuffer below owns its slots and its indices.
#pragma once

#include <atomic>

namespace orvel::triple {

// Set in the middle index while its slot holds a value not yet taken.
inline constexpr int kFresh = 0x100;

// Reader: publishes slot `back` and returns the slot to fill next.
inline int publish(int& middle, int back) {
  return std::atomic_ref<int>(middle).exchange(back | kFresh, std::memory_order_acq_rel) & ~kFresh;
}

// Model thread: when a value was published since the last take, swaps
// `front` for it (front then names the newest slot) and returns true.
inline bool take(int& middle, int& front) {
  std::atomic_ref<int> shared(middle);
  if ((shared.load(std::memory_order_relaxed) & kFresh) == 0) return false;
  front = shared.exchange(front, std::memory_order_acq_rel) & ~kFresh;
  return true;
}

}  // namespace orvel::triple

namespace orvel {

template <class Slot>
class TripleBuffer {
 public:
  // Every slot, for sizing before the reader starts.
  Slot* slots() { return slots_; }
  // The reader's slot to fill.
  Slot& back() { return slots_[back_]; }
  void publish() { back_ = triple::publish(middle_, back_); }
  // The newest value published since the last take, or null.
  const Slot* take() { return triple::take(middle_, front_) ? &slots_[front_] : nullptr; }

 private:
  Slot slots_[3];
  int back_ = 0;
  alignas(std::atomic_ref<int>::required_alignment) int middle_ = 1;
  int front_ = 2;
};

}  // namespace orvel
