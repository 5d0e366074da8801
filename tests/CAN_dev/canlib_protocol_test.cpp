// The library's protocol logic, byte for byte and without threads: SLCAN
// lines, SocketCAN frames, device texts, and which key a frame answers.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "can_sim_fixture.hpp"
#include "device_text.hpp"
#include "slcan.hpp"
#include "socketcan_frame.hpp"
#include "value_store.hpp"
#include "wait_for.hpp"

namespace {

using orvel::can::Answer;
using orvel::can::CanFrame;
using orvel::can::Key;
using orvel_test::frame;
namespace slcan = orvel::can::slcan;

// frame() takes a 16-bit identifier, too narrow for the 29 bits used here, so the identifier is
// set afterwards.
CanFrame extended(uint32_t id, std::initializer_list<uint8_t> bytes) {
  CanFrame f = frame(0, bytes);
  f.id = id;
  f.extended = true;
  return f;
}

// line includes the closing carriage return, as encode writes it.
struct LineCase {
  const char* name;
  CanFrame frame;
  std::string line;
};
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class SlcanEncoding : public ::testing::TestWithParam<LineCase> {};

// Checks both directions with one table, so encoder and decoder cannot drift apart unnoticed.
TEST_P(SlcanEncoding, WritesTheLineAndReadsItBack) {
  const auto& c = GetParam();
  EXPECT_EQ(slcan::encode(c.frame), c.line);
  // decode_line expects a line without its ending, so the final carriage return is cut off.
  auto back = slcan::decode_line(c.line.substr(0, c.line.size() - 1));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, c.frame);
}

// A remote frame announces a length but carries no data: length 2 on 0x123 is written as r1232,
// with no byte digits after it.
CanFrame remote(uint16_t id, uint8_t len) {
  CanFrame f;
  f.id = id;
  f.len = len;
  f.rtr = true;
  return f;
}

// A line is the type letter, the identifier (three hex digits for t and r, eight for T), one
// length digit, then two digits per byte. Identifier 0x703 with the byte 7F thus becomes t, 703,
// 1, 7F. Leading zeros must stay, since the fields are found by position.
INSTANTIATE_TEST_SUITE_P(
    Frames, SlcanEncoding,
    ::testing::Values(
        LineCase{"Nmt", frame(0x000, {0x01, 0x03}), "t00020103\r"},
        LineCase{"Empty", frame(0x123, {}), "t1230\r"},
        LineCase{"OneByte", frame(0x703, {0x7F}), "t70317F\r"},
        LineCase{"ThreeBytes", frame(0x7FF, {0xAB, 0xCD, 0xEF}), "t7FF3ABCDEF\r"},
        LineCase{"FiveBytes", frame(0x080, {1, 2, 3, 4, 5}), "t08050102030405\r"},
        LineCase{"SdoUpload", frame(0x603, {0x40, 0x64, 0x60, 0, 0, 0, 0, 0}),
                 "t60384064600000000000\r"},
        LineCase{"SdoAnswer", frame(0x583, {0x43, 0x64, 0x60, 0, 0xE8, 0x03, 0xFF, 0x9C}),
                 "t583843646000E803FF9C\r"},
        LineCase{"Extended", extended(0x1ABCDEF0, {0x11, 0x22}), "T1ABCDEF021122\r"},
        LineCase{"Remote", remote(0x123, 2), "r1232\r"}),
    [](const auto& info) { return std::string(info.param.name); });

// Four hex digits after the data are a time stamp and are dropped. In the third line the length
// digit 1 decides that only the first 00 is data, and 00ff is the stamp.
TEST(SlcanDecoding, TakesLowerCaseHexAndTimeStamps) {
  const CanFrame answer = frame(0x583, {0x4B, 0x77, 0x60, 0x00, 0x9C, 0xFF, 0x00, 0x00});
  EXPECT_EQ(slcan::decode_line("t5838" "4b7760009cff0000"), answer);
  EXPECT_EQ(slcan::decode_line("t5838" "4B7760009CFF0000" "1A2b"), answer);  // time stamp
  EXPECT_EQ(slcan::decode_line("t7031" "00" "00ff"), frame(0x703, {0x00}));
  EXPECT_EQ(slcan::decode_line("t12A0"), frame(0x12A, {}));
}

class SlcanMalformed : public ::testing::TestWithParam<std::string> {};
TEST_P(SlcanMalformed, GivesNoFrame) { EXPECT_FALSE(slcan::decode_line(GetParam()).has_value()); }
// Besides empty and non-frame replies, these cover a missing length, length 9, fewer bytes than
// announced, and one, five or two digits after the data where only a four-digit stamp may stand.
// 0x800 exceeds 11 bits and 0x20000000 exceeds 29. T1234567 lacks a digit, so the length 1 is
// taken into the identifier and A lands in the length's place.
INSTANTIATE_TEST_SUITE_P(
    Lines, SlcanMalformed,
    ::testing::Values("", "z", "Z", "V1013", "t", "t12", "t123", "t1239", "t123" "2AA",
                      "t123" "1AAB", "t123" "1AA12345", "t123" "1AA12", "t12G1AA", "t123" "1GA",
                      "t800" "1AA", "T20000000" "1AA", "T1234567" "1AA", "x123" "1AA",
                      " t123" "1AA", "t123" "1AA "),
    [](const auto& info) {
      // The lines hold spaces or nothing at all, which test names do not allow, so the index is
      // used.
      std::string n = "line" + std::to_string(info.index);
      return n;
    });

TEST(SlcanDecoder, SplitsOnCrLfOrBothAndDropsNoise) {
  // What adapters send: acknowledgements, frames in either ending, an error
  // bell in the middle of a line, garbage, an overlong line.
  const std::string stream = std::string("z\r") + "t5818" "4B41600027000000" "\r\n" +
                             "t7011" "05" "\n" + "t1231A" "\a" + "t3002" "0102" "\r" +
                             "hello\r" + std::string(80, '1') + "\r" + "\r\n\r\n" +
                             "t08031122" "33\r";
  // The bell discards the unfinished t1231A, so the frame on 0x300 after it is read whole. The
  // acknowledgement, hello, the 80 digits and the blank lines give nothing, leaving four frames in
  // stream order.
  const std::vector<CanFrame> expected = {
      frame(0x581, {0x4B, 0x41, 0x60, 0x00, 0x27, 0x00, 0x00, 0x00}), frame(0x701, {0x05}),
      frame(0x300, {0x01, 0x02}), frame(0x080, {0x11, 0x22, 0x33})};

  // Fed whole and byte by byte: where the reads split the stream must not matter.
  for (std::size_t chunk : {stream.size(), std::size_t{1}, std::size_t{7}}) {
    // A fresh decoder for every chunk size, since it keeps an unfinished line between calls to
    // feed.
    slcan::Decoder d;
    std::vector<CanFrame> got;
    // The last piece may be shorter: the stream has 153 bytes, so chunks of 7 end with one of 6,
    // and min keeps feed from reading past the end.
    for (std::size_t at = 0; at < stream.size(); at += chunk)
      d.feed(stream.data() + at, std::min(chunk, stream.size() - at),
             [&](const CanFrame& f) { got.push_back(f); });
    EXPECT_EQ(got, expected) << "chunks of " << chunk;
  }
}

// The leading carriage returns end whatever partial command the adapter still holds, and C closes
// a channel left open, because the rate can only be set while it is closed. S8, S6, S4 and S0
// select the rates.
TEST(SlcanOpen, SetsTheBitRateThenOpensTheChannel) {
  EXPECT_EQ(slcan::open_commands(1000000), "\r\r\rC\rS8\rO\r");
  EXPECT_EQ(slcan::open_commands(500000), "\r\r\rC\rS6\rO\r");
  EXPECT_EQ(slcan::open_commands(125000), "\r\r\rC\rS4\rO\r");
  EXPECT_EQ(slcan::open_commands(10000), "\r\r\rC\rS0\rO\r");
  // A rate without a code gives an empty string, so a caller must check for it before writing.
  EXPECT_EQ(slcan::open_commands(12345), "");
  EXPECT_EQ(slcan::close_command, "C\r");
}

// error only says whether a message is expected; its wording is not compared here. The other
// fields are checked even when it is true.
struct DeviceCase {
  const char* name;
  const char* text;
  orvel::can::DeviceChoice::Kind kind;
  const char* device;
  long bitrate;
  bool error;
};
void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.name; }
class DeviceText : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceText, ChoosesBackendDeviceAndBitRate) {
  const auto& c = GetParam();
  const auto d = orvel::can::parse_device_text(c.text);
  EXPECT_EQ(d.kind, c.kind);
  EXPECT_EQ(d.name, c.device);
  EXPECT_EQ(d.bitrate, c.bitrate);
  EXPECT_EQ(!d.error.empty(), c.error) << d.error;
}
using K = orvel::can::DeviceChoice::Kind;
// A text with a slash is a serial line, anything else a network interface. The @ in /tmp/a@b/tty
// stays part of the path, since no rate follows it. A rate of 12345 is still split off and
// reported along with the error, so the message can name it. Interface names must fit the kernel's
// 16-byte field including the final zero; the long one has 21 characters.
INSTANTIATE_TEST_SUITE_P(
    Texts, DeviceText,
    ::testing::Values(
        DeviceCase{"Acm", "/dev/ttyACM0", K::kSlcan, "/dev/ttyACM0", 1000000, false},
        DeviceCase{"Pty", "/dev/pts/3", K::kSlcan, "/dev/pts/3", 1000000, false},
        DeviceCase{"BitRate", "/dev/ttyUSB1@500000", K::kSlcan, "/dev/ttyUSB1", 500000, false},
        DeviceCase{"AtInPath", "/tmp/a@b/tty", K::kSlcan, "/tmp/a@b/tty", 1000000, false},
        DeviceCase{"OddBitRate", "/dev/ttyUSB1@12345", K::kSlcan, "/dev/ttyUSB1", 12345, true},
        DeviceCase{"Interface", "can0", K::kSocketCan, "can0", 1000000, false},
        DeviceCase{"Virtual", "vcan1", K::kSocketCan, "vcan1", 1000000, false},
        DeviceCase{"Empty", "", K::kSocketCan, "", 1000000, true},
        DeviceCase{"TooLong", "averyveryverylongname", K::kSocketCan, "averyveryverylongname",
                   1000000, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The kernel keeps flags in the top bits of can_id, so the conversion must add them on the way out
// and strip them on the way back.
TEST(SocketCanFrames, KeepIdentifierFlagsAndBytes) {
  const CanFrame std_frame = frame(0x601, {0x2B, 0x40, 0x60, 0x00, 0x06, 0x00, 0x00, 0x00});
  const can_frame k = orvel::can::to_kernel(std_frame);
  EXPECT_EQ(k.can_id, 0x601u);
  EXPECT_EQ(k.can_dlc, 8);
  EXPECT_EQ(k.data[0], 0x2B);
  EXPECT_EQ(k.data[4], 0x06);
  EXPECT_EQ(orvel::can::from_kernel(k), std_frame);

  // A 29-bit identifier needs CAN_EFF_FLAG; without it the kernel would treat the frame as a
  // standard one with 11 bits.
  const CanFrame ext = extended(0x12345678, {0xAA});
  EXPECT_EQ(orvel::can::to_kernel(ext).can_id, 0x12345678u | CAN_EFF_FLAG);
  EXPECT_EQ(orvel::can::from_kernel(orvel::can::to_kernel(ext)), ext);

  // Error frames arrive through the same socket as messages. Their identifier bits describe a
  // fault class, so passing them on would create a message on a false COB id.
  can_frame error{};
  error.can_id = CAN_ERR_FLAG | 0x4;
  error.can_dlc = 8;
  EXPECT_FALSE(orvel::can::from_kernel(error).has_value()) << "bus error frames are no messages";
}

// No key means the frame answers nothing. A key without a value means it settles a request but
// brings no number to store.
struct AnswerCase {
  const char* name;
  CanFrame received;
  std::optional<Key> key;
  std::optional<uint32_t> value;
};
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }
class AnswerOf : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerOf, NamesTheKeyAndValue) {
  const auto& c = GetParam();
  const auto a = orvel::can::answer_of(c.received);
  // Fatal on purpose: the lines below dereference both optionals. When both are empty the case has
  // passed and the test returns.
  ASSERT_EQ(a.has_value(), c.key.has_value());
  if (!a) return;
  EXPECT_EQ(a->key, *c.key);
  EXPECT_EQ(a->value, c.value);
}
// Index and value are little-endian: 64 60 is 0x6064, and 18 FC FF FF is 0xFFFFFC18, or -1000 as
// signed. Segmented, acknowledge and abort answers name their object but carry no value. Frames
// that are not SDO-shaped, including one too short for it, fall under index 0 and subindex 0, with
// missing value bytes read as zero: 10 27 00 00 gives 10000, while the two-byte frame gives 0. An
// extended frame never matches, even with identifier 0x581.
INSTANTIATE_TEST_SUITE_P(
    Frames, AnswerOf,
    ::testing::Values(
        AnswerCase{"Upload4", frame(0x583, {0x43, 0x64, 0x60, 0x00, 0x18, 0xFC, 0xFF, 0xFF}),
                   Key{0x583, 0x6064, 0}, 0xFFFFFC18u},
        AnswerCase{"Upload2", frame(0x581, {0x4B, 0x14, 0x23, 0x08, 0x2E, 0xFB, 0x00, 0x00}),
                   Key{0x581, 0x2314, 8}, 0x0000FB2Eu},
        AnswerCase{"Upload1", frame(0x581, {0x4F, 0x60, 0x60, 0x00, 0xFF, 0x00, 0x00, 0x00}),
                   Key{0x581, 0x6060, 0}, 0xFFu},
        AnswerCase{"UploadSizeUnset", frame(0x581, {0x42, 0x04, 0x60, 0x00, 1, 2, 3, 4}),
                   Key{0x581, 0x6004, 0}, 0x04030201u},
        AnswerCase{"Segmented", frame(0x581, {0x41, 0x08, 0x10, 0x00, 0x20, 0, 0, 0}),
                   Key{0x581, 0x1008, 0}, std::nullopt},
        AnswerCase{"DownloadAck", frame(0x581, {0x60, 0x40, 0x60, 0x00, 0, 0, 0, 0}),
                   Key{0x581, 0x6040, 0}, std::nullopt},
        AnswerCase{"Abort", frame(0x582, {0x80, 0x55, 0x55, 0x01, 0x00, 0x00, 0x02, 0x06}),
                   Key{0x582, 0x5555, 1}, std::nullopt},
        AnswerCase{"MaxonAnswer", frame(0x581, {0x00, 0x14, 0x88, 0x00, 0x10, 0x27, 0, 0}),
                   Key{0x581, 0, 0}, 10000u},
        AnswerCase{"BootUp", frame(0x701, {0x00}), Key{0x701, 0, 0}, 0u},
        AnswerCase{"ShortSdoShape", frame(0x581, {0x43, 0x64}), Key{0x581, 0, 0}, 0u},
        AnswerCase{"Extended", extended(0x581, {0x43, 0x64, 0x60, 0, 1, 0, 0, 0}), std::nullopt,
                   std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Reads (0x40) and writes (0x2B) both name the object in bytes 1 to 3. A frame starting with 0x00
// is not an SDO request, so its bytes 14 88 are not taken for an index.
TEST(RequestOf, SdoRequestsNameTheirObjectOtherFramesTheGenericKey) {
  using orvel::can::request_of;
  auto req = request_of(frame(0x601, {0x40, 0x64, 0x60, 0x00, 1, 0, 0, 0}));
  ASSERT_TRUE(req);
  EXPECT_EQ(req->index, 0x6064);
  EXPECT_EQ(req->subindex, 0);
  req = request_of(frame(0x601, {0x2B, 0x14, 0x23, 0x08, 0, 0, 0, 0}));
  ASSERT_TRUE(req);
  EXPECT_EQ(req->index, 0x2314);
  EXPECT_EQ(req->subindex, 8);
  req = request_of(frame(0x601, {0x00, 0x14, 0x88, 0x00, 1, 0, 0, 0}));
  ASSERT_TRUE(req);
  EXPECT_EQ(req->index, 0);
  EXPECT_EQ(req->subindex, 0);
  EXPECT_FALSE(request_of(frame(0x000, {0x01, 0x01}))) << "NMT asks for nothing";
  EXPECT_FALSE(request_of(frame(0x080, {}))) << "an empty frame asks for nothing";
}

// The store, driven directly: registered keys only, the answer newer than
// the request, or the latest one when none comes.
class Store : public ::testing::Test {
 protected:
  orvel::can::ValueStore store;
  // Node 3 is asked on 0x603 and answers on 0x583, so the key carries the answer's COB id, not the
  // request's.
  const Key enc{0x583, 0x6064, 0};
  const CanFrame request = frame(0x603, {0x40, 0x64, 0x60, 0x00, 0, 0, 0, 0});
  // Builds a four-byte upload answer, index and value low byte first: 77 becomes 4D 00 00 00.
  static CanFrame answer(uint16_t cob, uint16_t index, uint8_t sub, uint32_t v) {
    return frame(cob, {0x43, static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8), sub,
                       static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                       static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)});
  }
};

// Reads with a zero wait show what the store holds at that moment. Each stray answer differs from
// the key in just one part, so ignoring any of the three would overwrite 77.
TEST_F(Store, KeepsOnlyAnswersOfRegisteredKeys) {
  using namespace std::chrono_literals;
  EXPECT_EQ(store.read(enc, 0ms), 0u) << "unknown key";
  store.add(enc);
  EXPECT_EQ(store.read(enc, 0ms), 0u) << "no answer yet";
  store.note_received(answer(0x583, 0x6064, 0, 77));
  store.note_received(answer(0x584, 0x6064, 0, 1));  // other node
  store.note_received(answer(0x583, 0x6064, 1, 2));  // other subindex
  store.note_received(answer(0x583, 0x6063, 0, 3));  // other index
  EXPECT_EQ(store.read(enc, 0ms), 77u);
  const Key other{0x584, 0x6064, 0};
  // The value 1 for this key arrived before it was added, so it must read as 0: keys have to be
  // registered before the first request.
  store.add(other);
  EXPECT_EQ(store.read(other, 0ms), 0u) << "answers before registering are not kept";
  store.note_received(frame(0x583, {0x80, 0x64, 0x60, 0x00, 0, 0, 2, 6}));
  EXPECT_EQ(store.read(enc, 0ms), 77u) << "an abort carries no value";
}

TEST_F(Store, WaitsForTheAnswerToTheLatestRequest) {
  using namespace std::chrono_literals;
  store.add(enc);
  store.note_received(answer(0x583, 0x6064, 0, 1));
  // Sent after the old answer, so a request is open and the read has a reason to wait. In the
  // other order the value 1 would count as its answer.
  store.note_sent(request);
  // The answer comes only once the reader waits in its read (on a futex, as
  // a condition variable does): a read that did not wait returns the old
  // value.
  std::atomic<pid_t> reader_id{0};
  std::atomic<uint32_t> got{0};
  // The thread publishes its id before it reads, so the test can look up what it is blocked in; 0
  // means it has not started yet.
  std::thread reader([&] {
    reader_id.store(orvel_test::this_thread_id());
    got.store(store.read(enc, 10s));
  });
  // The result is kept and checked after the join, so the answer is delivered and the thread ended
  // even if the wait was never seen.
  const bool waiting = orvel_test::becomes_true([&] {
    return reader_id.load() != 0 && orvel_test::blocked_in_call(reader_id.load()) == SYS_futex;
  });
  store.note_received(answer(0x583, 0x6064, 0, 2));
  reader.join();
  EXPECT_TRUE(waiting) << "the read did not wait for the answer";
  EXPECT_EQ(got.load(), 2u);
  // Answered: the next read without a new request takes the value at once.
  EXPECT_EQ(store.read(enc, 0ms), 2u);
}

// The request stays unanswered, so the read uses up its 20 ms and falls back to the 5 it already
// held, not to zero.
TEST_F(Store, GivesTheLatestValueWhenNoAnswerComes) {
  using namespace std::chrono_literals;
  store.add(enc);
  store.note_received(answer(0x583, 0x6064, 0, 5));
  store.note_sent(request);
  EXPECT_EQ(store.read(enc, 20ms), 5u);
}

// One answer for two requests: its value is given although the second request is still open, so a
// node that lags by one step still delivers fresh numbers.
TEST_F(Store, TakesTheLateAnswerOfAnEarlierRequest) {
  using namespace std::chrono_literals;
  store.add(enc);
  store.note_sent(request);
  store.note_sent(request);
  store.note_received(answer(0x583, 0x6064, 0, 9));  // answers the first request
  EXPECT_EQ(store.read(enc, 0ms), 9u);
}

// Neither frame has an SDO command byte, so both the request and the answer belong to index 0,
// subindex 0. Bytes 4 to 7 are still the value: FE FF FF FF is -2 once cast to signed.
TEST_F(Store, GenericFramesFillTheKeyWithoutIndex) {
  using namespace std::chrono_literals;
  const Key maxon{0x581, 0, 0};
  store.add(maxon);
  store.note_sent(frame(0x601, {0x00, 0x14, 0x88, 0x00, 0x01, 0, 0, 0}));
  store.note_received(frame(0x581, {0x00, 0x14, 0x88, 0x00, 0xFE, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(static_cast<int32_t>(store.read(maxon, 1s)), -2);
}

}  // namespace
