// Host side of the I/O board's protocol, without a line: frames byte for
// byte, output scaling, the rate table and the link settings.
#include "ar2ino_protocol.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

namespace ar = orvel::ar2ino;
using Bytes = std::vector<unsigned char>;

// Tables of cases drive the pure functions of the protocol header, so no device or pseudo-terminal
// is needed. Requests are built into a four-byte buffer, and answers are parsed from six bytes
// plus a read count, then judged separately against the role of their pin. Further tables cover
// the scaling to 0..4095 and the exact rate lookup. The last test applies the link settings to two
// opposite starting states, to tell forced flags from preserved ones.
struct RequestCase {
  const char* name;
  unsigned char command;
  int pin;
  std::int16_t value;
  Bytes frame;
};
// GoogleTest finds this overload by argument-dependent lookup and shows the case name in a failure
// instead of a dump of the struct's bytes.
void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }
class RequestFrame : public ::testing::TestWithParam<RequestCase> {};

TEST_P(RequestFrame, IsCommandPinAndLittleEndianValue) {
  const auto& c = GetParam();
  // Prefilled with a byte that no expected frame contains, so a position left unwritten shows as a
  // mismatch; a zero fill would hide it in frames that end in 0x00.
  Bytes frame(4, 0xEE);
  ar::fill_request(frame.data(), c.command, c.pin, c.value);
  EXPECT_EQ(frame, c.frame);
}
// The low byte goes first: 2047 is 0x07FF and gives FF 07, while -2 is 0xFFFE in two's complement
// and gives FE FF. Of pin 0x1234 only the low byte 0x34 is sent.
INSTANTIATE_TEST_SUITE_P(
    Cases, RequestFrame,
    ::testing::Values(
        RequestCase{"pwm_half", ar::kWritePwm, 9, 2047, {0x02, 0x09, 0xFF, 0x07}},
        RequestCase{"pwm_full", ar::kWritePwm, 9, 4095, {0x02, 0x09, 0xFF, 0x0F}},
        RequestCase{"mode_encoder", ar::kSetMode, 126, 2, {0x00, 0x7E, 0x02, 0x00}},
        RequestCase{"negative_value", ar::kWriteAnalog, 3, -2, {0x06, 0x03, 0xFE, 0xFF}},
        RequestCase{"low_byte_of_pin", ar::kRequestDigital, 0x1234, 0, {0x04, 0x34, 0x00, 0x00}}),
    [](const auto& info) { return std::string(info.param.name); });

struct AnswerCase {
  const char* name;
  Bytes frame;
  // Plays the return value of read(), so 0 means nothing came and -1 an error. The frame still
  // holds six bytes in the short cases, so only this count can make the parser refuse them.
  ssize_t got;
  bool taken;
  int pin;
  std::int32_t value;
};
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }
class AnswerFrame : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerFrame, OnlyAWholeFrameForAnExistingPinCounts) {
  const auto& c = GetParam();
  const auto a = ar::parse_answer(c.frame.data(), c.got);
  ASSERT_EQ(a.has_value(), c.taken);
  // Refused cases end here, as there is no answer to look into; the zeros in their last two
  // columns are never compared.
  if (!a) return;
  EXPECT_EQ(a->pin, c.pin);
  EXPECT_EQ(a->value, c.value);
}
// Pin 126 is the highest one taken and 127 the first refused. The bytes 0D 0A 11 93 assemble, low
// byte first, to 0x93110A0D, which is negative as a 32-bit value; they include carriage return,
// newline and XON, which a terminal in text mode could alter.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnswerFrame,
    ::testing::Values(
        AnswerCase{"pin5_sixteen", {0x00, 0x05, 0x10, 0x00, 0x00, 0x00}, 6, true, 5, 16},
        AnswerCase{"first_byte_not_examined", {0xA5, 0x05, 0x10, 0x00, 0x00, 0x00}, 6, true, 5, 16},
        AnswerCase{"negative_count", {0x03, 0x02, 0xFE, 0xFF, 0xFF, 0xFF}, 6, true, 2, -2},
        AnswerCase{"all_four_value_bytes",
                   {0x03, 0x7E, 0x0D, 0x0A, 0x11, 0x93},
                   6,
                   true,
                   126,
                   static_cast<std::int32_t>(0x93110A0Du)},
        AnswerCase{"pin_127_dropped", {0x00, 0x7F, 0x01, 0x00, 0x00, 0x00}, 6, false, 0, 0},
        AnswerCase{"pin_255_dropped", {0x00, 0xFF, 0x01, 0x00, 0x00, 0x00}, 6, false, 0, 0},
        AnswerCase{"four_bytes_dropped", {0x00, 0x05, 0x10, 0x00, 0x00, 0x00}, 4, false, 0, 0},
        AnswerCase{"nothing_read", {0x00, 0x05, 0x10, 0x00, 0x00, 0x00}, 0, false, 0, 0},
        AnswerCase{"read_error", {0x00, 0x05, 0x10, 0x00, 0x00, 0x00}, -1, false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// What the board can have sent for a pin, by the role its block gave it: a
// 10-bit reading, a level 0 or 1, any count; never an answer for an output
// pin; byte 0, where set, names the request the pin's block makes.
struct PlausibleCase {
  const char* name;
  ar::PinRole role;
  int command;
  std::int32_t value;
  bool kept;
};
void PrintTo(const PlausibleCase& c, std::ostream* os) { *os << c.name; }
class Plausibility : public ::testing::TestWithParam<PlausibleCase> {};

TEST_P(Plausibility, KeepsOnlyWhatTheBoardCanSend) {
  const auto& c = GetParam();
  // The pin is 5 throughout, so the verdict varies only with role, byte 0 and value.
  EXPECT_EQ(ar::answer_plausible({c.command, 5, c.value}, c.role), c.kept);
}
using R = ar::PinRole;
// For an unknown role the request in byte 0 sets the range: 5000 is refused as an analog reading,
// but 123456 is kept when byte 0 is 0. Byte 0 of 0xA5 passes the parser above and is refused here.
// The lowest count is written as -2147483647 - 1 because 2147483648 does not fit an int before the
// minus sign applies.
INSTANTIATE_TEST_SUITE_P(
    Cases, Plausibility,
    ::testing::Values(
        PlausibleCase{"analog_0", R::kAnalogInput, 1, 0, true},
        PlausibleCase{"analog_1023", R::kAnalogInput, 1, 1023, true},
        PlausibleCase{"analog_1024", R::kAnalogInput, 1, 1024, false},
        PlausibleCase{"analog_negative", R::kAnalogInput, 1, -1, false},
        PlausibleCase{"analog_2012578438", R::kAnalogInput, 1, 2012578438, false},
        PlausibleCase{"analog_byte0_left_0", R::kAnalogInput, 0, 512, true},
        PlausibleCase{"analog_pin_answering_digital", R::kAnalogInput, 4, 1, false},
        PlausibleCase{"digital_1", R::kDigitalInput, 4, 1, true},
        PlausibleCase{"digital_2", R::kDigitalInput, 4, 2, false},
        PlausibleCase{"digital_byte0_left_0", R::kDigitalInput, 0, 0, true},
        PlausibleCase{"encoder_any_count", R::kEncoder, 3, -2147483647 - 1, true},
        PlausibleCase{"encoder_answering_analog", R::kEncoder, 1, 7, false},
        PlausibleCase{"output_pin", R::kOutput, 0, 0, false},
        PlausibleCase{"output_pin_reading", R::kOutput, 1, 100, false},
        PlausibleCase{"unknown_pin_reading", R::kUnknown, 1, 100, true},
        PlausibleCase{"unknown_pin_bad_reading", R::kUnknown, 1, 5000, false},
        PlausibleCase{"unknown_pin_byte0_left_0", R::kUnknown, 0, 123456, true},
        PlausibleCase{"unknown_pin_no_such_request", R::kUnknown, 0xA5, 16, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct ScaleCase {
  const char* name;
  double u, min, max;
  std::int16_t value;
};
void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }
class OutputScaling : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(OutputScaling, ClampsMapsAndTruncates) {
  const auto& c = GetParam();
  // Expected values follow (u - min) / (max - min) * 4095 with the fraction cut off: 0 in -10..10
  // gives 0.5 * 4095 = 2047.5, hence 2047.
  EXPECT_EQ(ar::scaled_output(c.u, c.min, c.max), c.value);
}
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The last two cases have no usable quotient: NaN compares false with everything, so plain
// clamping can let it through to an undefined integer conversion, and a range of 3..3 would divide
// zero by zero. Both must give 0.
INSTANTIATE_TEST_SUITE_P(Cases, OutputScaling,
                         ::testing::Values(ScaleCase{"half", 0.5, 0, 1, 2047},  // 2047.5 truncated
                                           ScaleCase{"above_range_clamped", 2, 0, 1, 4095},
                                           ScaleCase{"below_range_clamped", -1, 0, 1, 0},
                                           ScaleCase{"offset_range", 0, -10, 10, 2047},
                                           ScaleCase{"just_below_one_step", 0.9999 / 4095, 0, 1, 0},
                                           ScaleCase{"tenth", 0.1, 0, 1, 409},  // 409.5 truncated
                                           ScaleCase{"reversed_range_gives_minimum", 0.5, 1, 0, 0},
                                           ScaleCase{"nan_input_is_off", kNaN, 0, 1, 0},
                                           ScaleCase{"empty_range_is_off", 3, 3, 3, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Equality counts as low, the threshold may be negative (-3 is not above -2), and NaN gives 0
// because it compares false.
TEST(DigitalLevel, IsHighStrictlyAboveTheThreshold) {
  EXPECT_EQ(ar::digital_level(0.5, 0.5), 0);
  EXPECT_EQ(ar::digital_level(0.51, 0.5), 1);
  EXPECT_EQ(ar::digital_level(-3, -2), 0);
  EXPECT_EQ(ar::digital_level(kNaN, 0.5), 0);
}

struct RateCase {
  int rate;
  // The B constants are codes of the terminal interface, not necessarily the number of the rate,
  // which is why a table is needed.
  speed_t speed;
};
class SupportedRate : public ::testing::TestWithParam<RateCase> {};
TEST_P(SupportedRate, MapsToTheTerminalSpeedOfTheSameRate) {
  // Compares an optional with a plain value: an empty one is unequal to any speed, so a missing
  // rate fails the test without being dereferenced.
  EXPECT_EQ(ar::speed_of_rate(GetParam().rate), GetParam().speed);
}
// The rate itself becomes the test name, so each rate may be listed only once.
INSTANTIATE_TEST_SUITE_P(
    Table, SupportedRate,
    ::testing::Values(
        RateCase{50, B50}, RateCase{75, B75}, RateCase{110, B110}, RateCase{134, B134},
        RateCase{150, B150}, RateCase{200, B200}, RateCase{300, B300}, RateCase{600, B600},
        RateCase{1200, B1200}, RateCase{1800, B1800}, RateCase{2400, B2400}, RateCase{4800, B4800},
        RateCase{9600, B9600}, RateCase{19200, B19200}, RateCase{38400, B38400},
        RateCase{57600, B57600}, RateCase{115200, B115200}, RateCase{230400, B230400},
        RateCase{460800, B460800}, RateCase{500000, B500000}, RateCase{576000, B576000},
        RateCase{921600, B921600}, RateCase{1000000, B1000000}, RateCase{1152000, B1152000},
        RateCase{1500000, B1500000}, RateCase{2000000, B2000000}, RateCase{2500000, B2500000},
        RateCase{3000000, B3000000}, RateCase{3500000, B3500000}, RateCase{4000000, B4000000}),
    [](const auto& info) { return std::to_string(info.param.rate); });

TEST(UnsupportedRate, HasNoSpeed) {
  // The lookup is exact, with no rounding to a neighbour: 115201 and 4000001 lie one above
  // supported rates, and 14400 and 128000 fall between table entries.
  for (int rate : {14400, 0, -9600, 115201, 4000001, 128000})
    EXPECT_FALSE(ar::speed_of_rate(rate).has_value()) << rate;
}

TEST(LinkSettings, RawEightBitBinaryBothWays) {
  termios all{};
  all.c_iflag = ~tcflag_t{0};
  all.c_oflag = ~tcflag_t{0};
  all.c_lflag = ~tcflag_t{0};
  // The speed bits are left out, so the speeds read back below can only come from configure_link.
  all.c_cflag = ~(CBAUD | CIBAUD);
  // From all zeros a flag that must be set shows up if forgotten, and from all ones a flag that
  // must be cleared does.
  for (const termios before : {termios{}, all}) {
    termios t = before;
    ar::configure_link(t, B57600);
    EXPECT_EQ(cfgetispeed(&t), B57600);
    EXPECT_EQ(cfgetospeed(&t), B57600);
    // Each of these could damage binary data: ICRNL turns 0x0D into 0x0A, IXON swallows 0x11 and
    // 0x13, ISTRIP cuts the top bit, and PARMRK doubles 0xFF.
    EXPECT_EQ(t.c_iflag & (IGNBRK | IXON | IXOFF | IXANY | ISTRIP | INLCR | IGNCR | ICRNL | PARMRK),
              0u);
    // Compared with the starting state, not a constant: these bits must stay clear in the first
    // pass and set in the second.
    EXPECT_EQ(t.c_iflag & (BRKINT | IMAXBEL), before.c_iflag & (BRKINT | IMAXBEL)) << "others kept";
    EXPECT_EQ(t.c_oflag, 0u);
    EXPECT_EQ(t.c_lflag, 0u);
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), CLOCAL | CREAD);
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CSTOPB | CRTSCTS), 0u);
    // On Linux CS8 sets every bit of CSIZE, so the all-ones start meets this already and the zero
    // start is the one that tests it.
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t{CS8});
    EXPECT_EQ(t.c_cflag & HUPCL, before.c_cflag & HUPCL) << "others kept";
    // With VMIN 0 and VTIME 6, a read returns once any byte is there, or with 0 after 0.6 seconds.
    // It may therefore deliver less than a whole frame.
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 6);
  }
}

}  // namespace
