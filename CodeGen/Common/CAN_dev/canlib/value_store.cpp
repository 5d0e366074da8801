#include "value_store.hpp"

namespace orvel::can {
namespace {

uint32_t le32(const CanFrame& f, int at) {
  return static_cast<uint32_t>(f.data[at]) | static_cast<uint32_t>(f.data[at + 1]) << 8 |
         static_cast<uint32_t>(f.data[at + 2]) << 16 | static_cast<uint32_t>(f.data[at + 3]) << 24;
}

Key named_key(const CanFrame& f) {
  return Key{static_cast<uint16_t>(f.id), static_cast<uint16_t>(f.data[1] | f.data[2] << 8),
             f.data[3]};
}

}  // namespace

std::optional<Answer> answer_of(const CanFrame& received) {
  if (received.extended || received.rtr) return std::nullopt;
  // Bytes a short frame lacks read as 0 (make_frame and the decoders zero them).
  const uint8_t cmd = received.data[0];
  if (received.len >= 4) {
    if ((cmd & 0xE0) == 0x40) {
      // Upload answer; only an expedited one carries the value itself, a
      // segmented one announces a size.
      if (cmd & 0x02) return Answer{named_key(received), le32(received, 4)};
      return Answer{named_key(received), std::nullopt};
    }
    if (cmd == 0x60 || cmd == 0x80) return Answer{named_key(received), std::nullopt};
  }
  return Answer{Key{static_cast<uint16_t>(received.id), 0, 0}, le32(received, 4)};
}

std::optional<Request> request_of(const CanFrame& sent) {
  if (sent.id == 0 || sent.len == 0 || sent.extended) return std::nullopt;
  const uint8_t cmd = sent.data[0];
  const bool sdo_request = sent.len >= 4 && (cmd == 0x40 || (cmd & 0xF0) == 0x20);
  if (sdo_request)
    return Request{static_cast<uint16_t>(sent.data[1] | sent.data[2] << 8), sent.data[3]};
  return Request{0, 0};
}

void ValueStore::add(Key k) {
  std::lock_guard lock(mu_);
  entries_.try_emplace(k);
}

void ValueStore::note_sent(const CanFrame& f) {
  const auto req = request_of(f);
  if (!req) return;
  std::lock_guard lock(mu_);
  // The answer may come on any COB-ID (gateways, configured SDO channels),
  // so every key naming the object waits; each reader sends its own request
  // right before reading, so a key marked by another node's request only
  // waits for its own answer.
  for (auto& [key, entry] : entries_)
    if (key.index == req->index && key.subindex == req->subindex) entry.waiting = true;
}

void ValueStore::note_received(const CanFrame& f) {
  const auto answer = answer_of(f);
  if (!answer) return;
  {
    std::lock_guard lock(mu_);
    auto it = entries_.find(answer->key);
    if (it == entries_.end()) return;
    if (answer->value) it->second.raw = *answer->value;
    it->second.waiting = false;
  }
  answered_.notify_all();
}

uint32_t ValueStore::read(Key k, std::chrono::nanoseconds max_wait) {
  std::unique_lock lock(mu_);
  auto it = entries_.find(k);
  if (it == entries_.end()) return 0;
  if (it->second.waiting && max_wait > std::chrono::nanoseconds::zero())
    answered_.wait_for(lock, max_wait, [&] { return !it->second.waiting; });
  return it->second.raw;
}

void ValueStore::clear() {
  std::lock_guard lock(mu_);
  entries_.clear();
}

}  // namespace orvel::can
