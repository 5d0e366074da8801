// The WebSocket protocol as the monitor's server speaks it, free of I/O:
// reading the frames a page sends (masked, possibly fragmented, checked
// against the protocol) and building the frames the server sends. Bytes go
// in and events come out, so every rule is tested byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::monitor::websocket {

enum Opcode : std::uint8_t {
  kContinuation = 0x0,
  kText = 0x1,
  kBinary = 0x2,
  kClose = 0x8,
  kPing = 0x9,
  kPong = 0xa,
};

// Status codes of a close frame.
enum CloseCode : std::uint16_t {
  kNormal = 1000,
  kGoingAway = 1001,
  kProtocolError = 1002,
  kUnsupportedData = 1003,
  kInvalidText = 1007,  // a text message that is not UTF-8
  kTooBig = 1009,
};

// The largest message a page may send: the protocol's messages are a few
// hundred bytes, and a connection that announces more is closed before
// anything of it is stored.
constexpr std::size_t kMaxMessageBytes = 4096;

struct Event {
  enum class Kind { kText, kPing, kPong, kClose, kFail } kind;
  std::string payload;     // the text, the ping's data, or the close reason
  std::uint16_t code = 0;  // kClose: the page's code (0 when it gave none); kFail: ours
  std::string why;         // kFail: what the page did wrong, for the close reason
};

// Reads a page's byte stream. After a kClose or kFail event it takes no more.
class FrameReader {
 public:
  explicit FrameReader(std::size_t max_message = kMaxMessageBytes) : max_message_(max_message) {}

  // Appends the events the bytes complete to `events`.
  void feed(std::string_view bytes, std::vector<Event>& events);
  bool done() const { return done_; }

 private:
  bool header_complete(std::vector<Event>& events);
  void frame_complete(std::vector<Event>& events);
  bool fail(std::uint16_t code, std::string why, std::vector<Event>& events);  // false

  std::size_t max_message_;
  bool done_ = false;
  // The frame being read.
  std::string header_;
  bool in_payload_ = false;
  bool fin_ = false;
  std::uint8_t opcode_ = 0;
  std::uint64_t length_ = 0;
  unsigned char mask_[4] = {};
  std::string payload_;
  // The fragmented text message being put together.
  bool in_message_ = false;
  std::string message_;
};

// Whether bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool is_utf8(std::string_view bytes);

// The head of an unmasked server frame (FIN set) of `size` payload bytes;
// returns its length (2, 4 or 10).
std::size_t frame_head(Opcode opcode, std::uint64_t size, unsigned char head[10]);
// A whole server frame.
std::string frame(Opcode opcode, std::string_view payload);
// A close frame with a status code and a reason (cut to what a control
// frame holds).
std::string close_frame(std::uint16_t code, std::string_view reason = "");

}  // namespace orvel::monitor::websocket
