// The monitor's WebSocket framing, byte for byte: the frames a page sends
// (examples of RFC 6455 section 5.7, protocol errors, the size cap) and the
// frames the server sends.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "websocket.hpp"

namespace {

namespace ws = orvel::monitor::websocket;
using Kind = ws::Event::Kind;

// Takes numbers rather than a C literal, so zero bytes and bytes above 0x7f go in as written and
// none of them ends the string early.
std::string bytes(std::initializer_list<unsigned> b) {
  std::string s;
  for (const unsigned x : b) s += static_cast<char>(x);
  return s;
}

// A client frame, written here from the frame layout: first byte as given
// (FIN, RSV, opcode), the length in its shortest form (or the form asked
// for), the mask, the masked payload.
std::string client_frame(unsigned first, const std::string& payload, bool masked = true,
                         int length_form = 0 /* 0: shortest, 16 or 64 */) {
  std::string f(1, static_cast<char>(first));
  // The mask flag is the top bit of the second byte. The other seven bits hold the length itself
  // up to 125, or 126 or 127 to announce a longer length field.
  const unsigned mask_bit = masked ? 0x80 : 0;
  const std::uint64_t n = payload.size();
  // A form of 16 or 64 skips this branch even for one byte of payload, so a test can ask for a
  // longer length field than needed. From 65536 bytes on, the eight-byte form is used whatever was
  // asked for.
  if (length_form == 0 && n < 126) {
    f += static_cast<char>(mask_bit | n);
  } else if (length_form != 64 && n < 65536) {
    f += static_cast<char>(mask_bit | 126);
    // High byte first: 300 is 0x012c and goes out as 0x01, 0x2c.
    f += static_cast<char>(n >> 8);
    f += static_cast<char>(n & 0xff);
  } else {
    f += static_cast<char>(mask_bit | 127);
    for (int i = 7; i >= 0; --i) f += static_cast<char>((n >> (8 * i)) & 0xff);
  }
  // The same mask as in the ready-made hello frame below, where 'H' (0x48) xor 0x37 gives the 0x7f
  // seen there.
  const unsigned char mask[4] = {0x37, 0xfa, 0x21, 0x3d};
  if (masked) f.append(reinterpret_cast<const char*>(mask), 4);
  for (std::size_t i = 0; i < n; ++i)
    f += masked ? static_cast<char>(payload[i] ^ static_cast<char>(mask[i % 4])) : payload[i];
  return f;
}

// Each call uses a new reader, so no half-read frame or finished state passes from one stream to
// the next. Byte by byte, the reader has to carry an unfinished header, mask or payload from one
// feed to the next.
std::vector<ws::Event> read_all(const std::string& stream, bool byte_by_byte = false) {
  ws::FrameReader r;
  std::vector<ws::Event> events;
  if (byte_by_byte) {
    // The view points at the loop's own copy of the byte, which is gone after this pass, so the
    // byte must be consumed or copied within the call.
    for (const char c : stream) r.feed(std::string_view(&c, 1), events);
  } else {
    r.feed(stream, events);
  }
  return events;
}

TEST(FrameReader, ReadsTheMaskedHelloOfTheRfc) {
  // 0x81 is FIN with the text opcode, 0x85 the mask flag with length 5; then come four mask bytes
  // and five masked letters.
  const std::string hello = bytes({0x81, 0x85, 0x37, 0xfa, 0x21, 0x3d, 0x7f, 0x9f, 0x4d, 0x51, 0x58});
  for (const bool one_at_a_time : {false, true}) {
    const auto e = read_all(hello, one_at_a_time);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].kind, Kind::kText);
    EXPECT_EQ(e[0].payload, "Hello");
  }
}

TEST(FrameReader, ReassemblesFragmentsAroundAPing) {
  // 0x01 opens a text without FIN, 0x00 continues it and 0x80 ends it. The ping, 0x89, comes
  // between the fragments, which is allowed for control frames only.
  const std::string stream = client_frame(0x01, "Hel") + client_frame(0x89, "are you there") +
                             client_frame(0x00, "l") + client_frame(0x80, "o") +
                             client_frame(0x81, "{}");
  for (const bool one_at_a_time : {false, true}) {
    const auto e = read_all(stream, one_at_a_time);
    // Five frames give three events: the ping is reported when it arrives, ahead of the message it
    // interrupts, and the three fragments come out as one text.
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].kind, Kind::kPing);
    EXPECT_EQ(e[0].payload, "are you there");
    EXPECT_EQ(e[1].kind, Kind::kText);
    EXPECT_EQ(e[1].payload, "Hello");
    EXPECT_EQ(e[2].payload, "{}");
  }
}

TEST(FrameReader, ReadsEveryLengthFormAndEmptyFrames) {
  // 300 bytes need the two-byte length. "a" and "b" use longer forms than they need, and the
  // reader is expected to take them all the same.
  const std::string long_text(300, 'x');
  const std::string stream = client_frame(0x81, long_text) + client_frame(0x81, "a", true, 16) +
                             client_frame(0x81, "b", true, 64) + client_frame(0x81, "") +
                             client_frame(0x8a, "");
  const auto e = read_all(stream);
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(e[0].payload, long_text);
  EXPECT_EQ(e[1].payload, "a");
  EXPECT_EQ(e[2].payload, "b");
  EXPECT_EQ(e[3].kind, Kind::kText);
  EXPECT_EQ(e[3].payload, "");
  EXPECT_EQ(e[4].kind, Kind::kPong);
}

TEST(FrameReader, ACloseGivesTheCodeAndReasonAndEndsTheStream) {
  // 0x03e8 is 1000, high byte first. The text frame after the close must give no event.
  const auto e = read_all(client_frame(0x88, bytes({0x03, 0xe8}) + "bye") + client_frame(0x81, "late"));
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].kind, Kind::kClose);
  EXPECT_EQ(e[0].code, 1000);
  EXPECT_EQ(e[0].payload, "bye");
  const auto bare = read_all(client_frame(0x88, ""));
  ASSERT_EQ(bare.size(), 1u);
  EXPECT_EQ(bare[0].kind, Kind::kClose);
  // An empty close body carries no status code, and the event shows that as 0.
  EXPECT_EQ(bare[0].code, 0);
}

// `what` becomes the test's name, so it must stay unique once its punctuation and spaces have
// turned into underscores.
struct Violation {
  const char* what;
  std::string stream;
  std::uint16_t code;
};
class ProtocolError : public ::testing::TestWithParam<Violation> {};

// Each violation ends the stream with one failure and the status code the
// server closes with; nothing after it is read.
TEST_P(ProtocolError, FailsWithTheRightCloseCode) {
  // The appended frame is valid by itself, so if its text turned up, the reader would have gone on
  // after the failure.
  const auto e = read_all(GetParam().stream + client_frame(0x81, "after"));
  ASSERT_FALSE(e.empty());
  // Only the last event has to be the failure; the loop below checks that the ones before it do
  // not hold the trailing text.
  EXPECT_EQ(e.back().kind, Kind::kFail);
  EXPECT_EQ(e.back().code, GetParam().code);
  EXPECT_FALSE(e.back().why.empty());
  for (std::size_t i = 0; i + 1 < e.size(); ++i) EXPECT_NE(e[i].payload, "after");
}
INSTANTIATE_TEST_SUITE_P(
    Rfc6455, ProtocolError,
    ::testing::Values(
        Violation{"unmasked", client_frame(0x81, "x", false), 1002},
        Violation{"rsv1", client_frame(0xc1, "x"), 1002},
        Violation{"rsv2", client_frame(0xa1, "x"), 1002},
        Violation{"rsv3", client_frame(0x91, "x"), 1002},
        Violation{"opcode 3", client_frame(0x83, "x"), 1002},
        Violation{"opcode 7", client_frame(0x87, "x"), 1002},
        Violation{"opcode 0xb", client_frame(0x8b, "x"), 1002},
        Violation{"opcode 0xf", client_frame(0x8f, "x"), 1002},
        Violation{"continuation first", client_frame(0x80, "x"), 1002},
        Violation{"text inside a message", client_frame(0x01, "a") + client_frame(0x81, "b"), 1002},
        Violation{"fragmented ping", client_frame(0x09, "x"), 1002},
        Violation{"ping of 126 bytes", client_frame(0x89, std::string(126, 'p')), 1002},
        Violation{"length with the top bit", bytes({0x81, 0xff, 0x80, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}), 1002},
        Violation{"binary", client_frame(0x82, "x"), 1003},
        Violation{"text not utf-8", client_frame(0x81, "\xff"), 1007},
        Violation{"overlong slash", client_frame(0x81, "\xc0\xaf"), 1007},
        Violation{"surrogate", client_frame(0x81, "\xed\xa0\x80"), 1007},
        Violation{"utf-8 split badly", client_frame(0x01, "\xe2\x82") + client_frame(0x80, "x"), 1007},
        Violation{"close of one byte", client_frame(0x88, "\x03"), 1002},
        Violation{"close 1005", client_frame(0x88, bytes({0x03, 0xed})), 1002},
        Violation{"close 999", client_frame(0x88, bytes({0x03, 0xe7})), 1002},
        Violation{"close 5000", client_frame(0x88, bytes({0x13, 0x88})), 1002},
        Violation{"close reason not utf-8", client_frame(0x88, bytes({0x03, 0xe8, 0xff})), 1007}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores: "opcode 0xb" becomes
      // "opcode_0xb".
      std::string n = info.param.what;
      for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return n;
    });

// The cap holds before anything is stored: a header that announces 1 GB
// fails at once, and so does a message whose fragments add up past the cap.
TEST(FrameReader, AMessageAboveTheCapFailsOnItsHeader) {
  ws::FrameReader r;
  std::vector<ws::Event> e;
  // The 14 bytes are a whole header (2 + 8 + 4) with no payload behind it, so the failure can come
  // from the announced length alone.
  r.feed(bytes({0x81, 0xff, 0, 0, 0, 0, 0x40, 0, 0, 0, 1, 2, 3, 4}), e);  // 2^30 bytes, masked
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].kind, Kind::kFail);
  EXPECT_EQ(e[0].code, 1009);
  EXPECT_TRUE(r.done());

  // Two halves give exactly the cap, which needs an even cap; the size check below would show an
  // odd one.
  const std::string half(ws::kMaxMessageBytes / 2, 'h');
  const auto at_cap = read_all(client_frame(0x01, half) + client_frame(0x80, half));
  ASSERT_EQ(at_cap.size(), 1u);
  EXPECT_EQ(at_cap[0].kind, Kind::kText);
  EXPECT_EQ(at_cap[0].payload.size(), ws::kMaxMessageBytes);
  // The first fragment is within the cap, so only the running sum with the second one's length can
  // fail, by a single byte.
  const auto past = read_all(client_frame(0x01, half) + client_frame(0x80, half + "!"));
  ASSERT_EQ(past.size(), 1u);
  EXPECT_EQ(past[0].code, 1009);
}

TEST(Utf8, AcceptsWellFormedTextOnly) {
  struct Case {
    std::string text;
    bool ok;
  };
  // The accepted texts run up to U+10FFFF (f4 8f bf bf), and f4 90 80 80 is the first value past
  // it. The other refused ones are cut short, start with a continuation byte, are longer than
  // their character needs (c1 bf for U+007F), encode a surrogate, or use a five-byte form.
  for (const Case& c : {Case{"", true}, Case{"plain", true}, Case{"\xc3\xa9", true},
                        Case{"\xe2\x82\xac", true}, Case{"\xf0\x9f\x98\x80", true},
                        Case{"\xf4\x8f\xbf\xbf", true}, Case{"\xf4\x90\x80\x80", false},
                        Case{"\xc3", false}, Case{"\xe2\x82", false}, Case{"\x80", false},
                        Case{"\xc1\xbf", false}, Case{"\xe0\x9f\xbf", false},
                        Case{"\xf0\x8f\xbf\xbf", false}, Case{"\xed\xbf\xbf", false},
                        Case{"\xf8\x88\x80\x80\x80", false}, Case{"a\xc3(", false}}) {
    EXPECT_EQ(ws::is_utf8(c.text), c.ok) << testing::PrintToString(c.text);
  }
}

TEST(ServerFrame, HeadsFollowTheLengthForms) {
  // Server frames are not masked: the second byte is the bare length and the payload follows in
  // clear.
  EXPECT_EQ(ws::frame(ws::kText, "Hello"), bytes({0x81, 0x05}) + "Hello");
  // 256 is 0x0100, so its two length bytes differ and a swapped order would show.
  const std::string f256 = ws::frame(ws::kBinary, std::string(256, 'b'));
  EXPECT_EQ(f256.substr(0, 4), bytes({0x82, 0x7e, 0x01, 0x00}));
  EXPECT_EQ(f256.size(), 4u + 256);
  // 65536 is the first length that no longer fits in two bytes.
  const std::string f64k = ws::frame(ws::kBinary, std::string(65536, 'b'));
  EXPECT_EQ(f64k.substr(0, 10), bytes({0x82, 0x7f, 0, 0, 0, 0, 0, 0x01, 0x00, 0x00}));
  EXPECT_EQ(ws::frame(ws::kText, std::string(125, 't')).substr(0, 2), bytes({0x81, 125}));
  EXPECT_EQ(ws::frame(ws::kText, std::string(126, 't')).substr(0, 4), bytes({0x81, 126, 0, 126}));
}

TEST(ServerFrame, ACloseHoldsTheCodeAndAReasonCutOnACharacter) {
  // The length 9 is two code bytes plus seven of text, and 0x03f1 is 1009.
  EXPECT_EQ(ws::close_frame(1009, "too big"), bytes({0x88, 9, 0x03, 0xf1}) + "too big");
  // A control frame holds at most 125 bytes, and the code takes two, which leaves 123 for the
  // reason. Cutting there would split the last character, so it has to go whole and 122 bytes
  // stay.
  std::string long_reason(122, 'r');
  long_reason += "\xc3\xa9";  // the 123rd and 124th bytes: one character past what fits
  const std::string f = ws::close_frame(1002, long_reason);
  EXPECT_EQ(f.size(), 2u + 2 + 122);
  EXPECT_EQ(static_cast<unsigned char>(f[1]), 124u);
  // Skips two header bytes and two code bytes to check the reason alone.
  EXPECT_TRUE(ws::is_utf8(f.substr(4)));
}

}  // namespace
