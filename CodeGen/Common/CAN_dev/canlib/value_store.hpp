// Latest value per key (COB-ID, index, subindex), filled by the reception
// thread and read by the model thread. The rules that decide which key a
// frame answers or asks for are plain functions, tested without threads.
#pragma once

#include <chrono>
#include <compare>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

#include "can_frame.hpp"

namespace orvel::can {

struct Key {
  uint16_t cob_id = 0;
  uint16_t index = 0;
  uint8_t subindex = 0;
  auto operator<=>(const Key&) const = default;
};

// What a received frame means for the key it answers.
struct Answer {
  Key key;
  std::optional<uint32_t> value;  // bytes 4-7, little-endian; none for
                                  // acknowledgements and aborts
};

// SDO upload answers (and aborts, download acknowledgements) answer the key
// named by their bytes 1-3; any other standard frame is the value of
// (COB-ID, 0, 0). Extended and remote frames answer nothing.
std::optional<Answer> answer_of(const CanFrame& received);

// What a sent frame asks for: SDO requests ask for (any COB-ID, index,
// subindex); other frames with a payload ask for (any COB-ID, 0, 0); NMT
// frames (COB-ID 0) ask for nothing.
struct Request {
  uint16_t index = 0;
  uint8_t subindex = 0;
};
std::optional<Request> request_of(const CanFrame& sent);

class ValueStore {
 public:
  void add(Key k);
  // Marks every registered key the frame asks for as waiting for an answer.
  void note_sent(const CanFrame& f);
  // Keeps the value of a received answer and wakes a waiting reader.
  void note_received(const CanFrame& f);
  // Latest raw value of the key (0 before any answer, or for an unknown key).
  // While the key waits for an answer, waits at most `max_wait` for it.
  uint32_t read(Key k, std::chrono::nanoseconds max_wait);
  void clear();

 private:
  struct Entry {
    uint32_t raw = 0;
    bool waiting = false;
  };
  std::mutex mu_;
  std::condition_variable answered_;
  std::map<Key, Entry> entries_;
};

}  // namespace orvel::can
