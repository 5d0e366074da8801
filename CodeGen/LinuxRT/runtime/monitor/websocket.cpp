/*
 * Turns a page's byte stream into events and builds the frames sent back. feed gathers a frame's
 * head, lets header_complete judge it before any payload is stored, then unmasks the payload and
 * hands the finished frame to frame_complete. Text fragments collect in message_ across frames,
 * and control frames arriving between them leave it alone. A failure or a close frame sets done_,
 * after which feed ignores whatever bytes remain.
 */
#include "websocket.hpp"

#include <algorithm>

namespace orvel::monitor::websocket {

namespace {

constexpr std::uint8_t kFin = 0x80;
constexpr std::uint8_t kReservedBits = 0x70;
constexpr std::uint8_t kOpcodeBits = 0x0f;
// Tested on the second header byte; kFin is the same bit of the first.
constexpr std::uint8_t kMasked = 0x80;
constexpr std::uint8_t kLengthBits = 0x7f;
// Length fields 126 and 127 are escapes: the real length follows in 2 or 8 bytes, so 125 is the
// largest length written directly.
constexpr std::uint8_t kLength16 = 126;
constexpr std::uint8_t kLength64 = 127;
constexpr std::size_t kMaxControlPayload = 125;

bool is_control(std::uint8_t opcode) { return (opcode & 0x8) != 0; }
bool is_known(std::uint8_t opcode) {
  return opcode <= kBinary || (opcode >= kClose && opcode <= kPong);
}

// Codes a peer may send: the defined ones and those left to libraries and
// applications.
bool is_valid_close_code(std::uint16_t code) {
  // 1005 and 1006 fall in the gap because they describe a closure locally and must not travel in a
  // frame.
  return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1011) ||
         (code >= 3000 && code <= 4999);
}

// Needs the first two bytes in h. A second byte of 0xfe gives n = 126, so the head is 2 + 2 + 4 =
// 8 bytes. The mask is counted even if its bit is clear; header_complete refuses such a frame
// afterwards.
std::size_t head_length(const std::string& h) {
  const std::uint8_t n = static_cast<std::uint8_t>(h[1]) & kLengthBits;
  const std::size_t extended = n == kLength16 ? 2 : n == kLength64 ? 8 : 0;
  return 2 + extended + 4;  // a page's frames always carry a mask
}

}  // namespace

// The constant false lets header_complete refuse and return in one statement; done_ ends feed's
// loop.
bool FrameReader::fail(std::uint16_t code, std::string why, std::vector<Event>& events) {
  done_ = true;
  events.push_back(Event{Event::Kind::kFail, "", code, std::move(why)});
  return false;
}

bool FrameReader::header_complete(std::vector<Event>& events) {
  const auto b0 = static_cast<std::uint8_t>(header_[0]);
  const auto b1 = static_cast<std::uint8_t>(header_[1]);
  fin_ = (b0 & kFin) != 0;
  opcode_ = b0 & kOpcodeBits;
  if ((b0 & kReservedBits) != 0) return fail(kProtocolError, "reserved bits set", events);
  if (!is_known(opcode_)) return fail(kProtocolError, "reserved opcode", events);
  if ((b1 & kMasked) == 0) return fail(kProtocolError, "a client frame must be masked", events);
  const std::uint8_t n = b1 & kLengthBits;
  std::size_t at = 2;
  length_ = n;
  if (n == kLength16 || n == kLength64) {
    const std::size_t bytes = n == kLength16 ? 2 : 8;
    length_ = 0;
    // Most significant byte first: 0x01 0x00 gives 256.
    for (std::size_t i = 0; i < bytes; ++i)
      length_ = (length_ << 8) | static_cast<std::uint8_t>(header_[at + i]);
    at += bytes;
    if (n == kLength64 && (length_ >> 63) != 0)
      return fail(kProtocolError, "payload length out of range", events);
  }
  std::copy_n(header_.data() + at, 4, reinterpret_cast<char*>(mask_));
  // Control frames return before the message checks, so a ping between two text fragments is
  // accepted and in_message_ stays as it was.
  if (is_control(opcode_)) {
    if (!fin_) return fail(kProtocolError, "a control frame cannot be fragmented", events);
    if (length_ > kMaxControlPayload)
      return fail(kProtocolError, "a control frame holds 125 bytes at most", events);
    return true;
  }
  if (opcode_ == kContinuation && !in_message_)
    return fail(kProtocolError, "a continuation frame without a message to continue", events);
  if (opcode_ != kContinuation && in_message_)
    return fail(kProtocolError, "a new message before the last one was finished", events);
  if (opcode_ == kBinary)
    return fail(kUnsupportedData, "the monitor reads text messages only", events);
  // The min keeps the subtraction from wrapping. With a limit of 4096 and 4000 bytes already
  // gathered, 96 more fit and a frame announcing 97 is refused from its head alone.
  if (length_ > max_message_ - std::min(message_.size(), max_message_))
    return fail(kTooBig, "a message is " + std::to_string(max_message_) + " bytes at most", events);
  return true;
}

// The per-frame state is reset before the switch, so feed starts on a new head whichever case
// returns.
void FrameReader::frame_complete(std::vector<Event>& events) {
  in_payload_ = false;
  header_.clear();
  std::string payload = std::move(payload_);
  payload_.clear();
  switch (opcode_) {
    case kPing:
      events.push_back(Event{Event::Kind::kPing, std::move(payload), 0, ""});
      return;
    case kPong:
      events.push_back(Event{Event::Kind::kPong, std::move(payload), 0, ""});
      return;
    case kClose: {
      // An empty close payload is allowed and reported with code 0; a single byte cannot hold a
      // code.
      if (payload.size() == 1) {
        fail(kProtocolError, "a close frame's code takes two bytes", events);
        return;
      }
      std::uint16_t code = 0;
      if (payload.size() >= 2) {
        code = static_cast<std::uint16_t>((static_cast<std::uint8_t>(payload[0]) << 8) |
                                          static_cast<std::uint8_t>(payload[1]));
        if (!is_valid_close_code(code)) {
          fail(kProtocolError, "invalid close code", events);
          return;
        }
        payload.erase(0, 2);
      }
      if (!is_utf8(payload)) {
        fail(kInvalidText, "a close reason must be UTF-8", events);
        return;
      }
      done_ = true;
      events.push_back(Event{Event::Kind::kClose, std::move(payload), code, ""});
      return;
    }
    default:  // text, or a continuation of one
      message_ += payload;
      in_message_ = !fin_;
      if (in_message_) return;
      // Checked on the joined message, not per frame, because a fragment may end in the middle of
      // a character.
      if (!is_utf8(message_)) {
        fail(kInvalidText, "a text message must be UTF-8", events);
        return;
      }
      events.push_back(Event{Event::Kind::kText, std::move(message_), 0, ""});
      message_.clear();
  }
}

void FrameReader::feed(std::string_view bytes, std::vector<Event>& events) {
  while (!done_ && !bytes.empty()) {
    if (!in_payload_) {
      const std::size_t need = header_.size() < 2 ? 2 : head_length(header_);
      const std::size_t take = std::min(need - header_.size(), bytes.size());
      header_.append(bytes.substr(0, take));
      bytes.remove_prefix(take);
      // head_length is never below 6, so need == 2 means the first two bytes were just being
      // gathered, and another turn works out the full length. A head cut short by the end of the
      // input waits in header_ for the next call.
      if (header_.size() < need || need == 2) continue;  // with two bytes, the length is known
      if (!header_complete(events)) return;
      in_payload_ = true;
      // header_complete has already bounded length_, so a page cannot make this reserve more than
      // the message limit or a control frame's 125 bytes.
      payload_.reserve(static_cast<std::size_t>(length_));
      // An empty payload must be finished here: no further byte may come to bring the loop to the
      // code below.
      if (length_ == 0) frame_complete(events);
      continue;
    }
    const std::size_t take =
        std::min<std::uint64_t>(length_ - payload_.size(), static_cast<std::uint64_t>(bytes.size()));
    for (std::size_t i = 0; i < take; ++i)
      payload_ += static_cast<char>(bytes[i] ^ static_cast<char>(mask_[(payload_.size()) % 4]));
    bytes.remove_prefix(take);
    if (payload_.size() == length_) frame_complete(events);
  }
}

bool is_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<std::uint8_t>(s[i]);
    std::size_t extra;
    std::uint32_t code;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xe0) == 0xc0) {
      extra = 1;
      code = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
      extra = 2;
      code = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
      extra = 3;
      code = c & 0x07;
    } else {
      return false;
    }
    if (i + extra >= s.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto d = static_cast<std::uint8_t>(s[i + k]);
      if ((d & 0xc0) != 0x80) return false;
      code = (code << 6) | (d & 0x3f);
    }
    static constexpr std::uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    // Bytes c0 af decode to 0x2f, below the 0x80 that a two-byte form must reach, so they are
    // refused as overlong.
    if (code < kSmallest[extra] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
    i += extra + 1;
  }
  return true;
}

// Picks the shortest length form. A size of 300 (0x012c) gives 126, 0x01, 0x2c after the first
// byte.
std::size_t frame_head(Opcode opcode, std::uint64_t size, unsigned char head[10]) {
  head[0] = static_cast<unsigned char>(kFin | opcode);
  if (size <= kMaxControlPayload) {
    head[1] = static_cast<unsigned char>(size);
    return 2;
  }
  if (size <= 0xffff) {
    head[1] = kLength16;
    head[2] = static_cast<unsigned char>(size >> 8);
    head[3] = static_cast<unsigned char>(size);
    return 4;
  }
  head[1] = kLength64;
  for (int i = 0; i < 8; ++i) head[2 + i] = static_cast<unsigned char>(size >> (56 - 8 * i));
  return 10;
}

std::string frame(Opcode opcode, std::string_view payload) {
  unsigned char head[10];
  const std::size_t n = frame_head(opcode, payload.size(), head);
  std::string f(reinterpret_cast<const char*>(head), n);
  f.append(payload);
  return f;
}

std::string close_frame(std::uint16_t code, std::string_view reason) {
  std::string payload;
  payload += static_cast<char>(code >> 8);
  payload += static_cast<char>(code & 0xff);
  // The code takes two of the 125 bytes, which leaves 123 for the reason.
  reason = reason.substr(0, kMaxControlPayload - 2);
  // A cut must not leave half a character.
  while (!reason.empty() && !is_utf8(reason)) reason.remove_suffix(1);
  payload.append(reason);
  return frame(kClose, payload);
}

}  // namespace orvel::monitor::websocket
