// The JSON the monitor reads from pages and writes to them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "message.hpp"

namespace {

using orvel::monitor::Json;
namespace monitor = orvel::monitor;

// Checks the monitor's JSON layer in both directions. Text goes through parse_message, which
// yields either a whole object or nothing, and values go out through number, dump and
// error_message, whose text is compared byte for byte. Two tests close the loop by reading the
// written text back, so a change to the writer or the reader alone shows up here.
TEST(Message, ReadsTheObjectsPagesSend) {
  const auto m = monitor::parse_message(
      R"( {"type" : "set", "id":7, "param":"pi.\"x\"\\y", "value":-1.5e-3, "on":true, "off":false,)"
      R"( "none":null, "signals":[0, 3 ,12], "empty":[], "u":"\u0041\u00e9"} )");
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->at("type"), "set");
  EXPECT_TRUE(m->at("id").is_number_integer());
  EXPECT_EQ(m->at("id"), 7);
  EXPECT_EQ(m->at("param"), "pi.\"x\"\\y");
  EXPECT_EQ(m->at("value").get<double>(), -1.5e-3);
  EXPECT_EQ(m->at("on"), true);
  EXPECT_EQ(m->at("off"), false);
  EXPECT_TRUE(m->at("none").is_null());
  EXPECT_EQ(m->at("signals"), Json::array({0, 3, 12}));
  EXPECT_TRUE(m->at("empty").is_array() && m->at("empty").empty());
  EXPECT_EQ(m->at("u"), "A\xc3\xa9");
  EXPECT_TRUE(monitor::parse_message("{}").has_value());
}

// What is not one JSON object is refused whole, whatever it holds.
class Malformed : public ::testing::TestWithParam<const char*> {};

TEST_P(Malformed, IsRefusedWhole) { EXPECT_FALSE(monitor::parse_message(GetParam()).has_value()); }
INSTANTIATE_TEST_SUITE_P(Cases, Malformed,
                         ::testing::Values("", "[]", "7", "\"x\"", "null", "{", "{\"a\":1",
                                           "{\"a\":1,}", "{\"a\" 1}", "{a:1}", "{\"a\":1} x",
                                           "{\"a\":[1,]}", "{\"a\":\"unterminated}",
                                           "{\"a\":\"\\q\"}", "{\"a\":tru}", "{\"a\":1e}",
                                           "{\"a\":\"\xff\"}", "{\"a\":\"\\ud800\"}"));

TEST(Message, DeepNestingIsReadWithoutExhaustingTheStack) {
  // A message is capped at a few kilobytes; nesting to that depth is data.
  const std::string deep = "{\"a\":" + std::string(4000, '[') + std::string(4000, ']') + "}";
  const auto m = monitor::parse_message(deep);
  ASSERT_TRUE(m.has_value());
  EXPECT_TRUE(m->at("a").is_array());
}

TEST(Message, NumbersReadBackAsTheSameDouble) {
  for (const double x : {0.0, -0.0, 0.1, 1.0 / 3.0, 2e-4 * 3, 1e300, -2.2250738585072014e-308,
                         5e-324, 123456789012345678.0, 9007199254740992.0, -4.5}) {
    const std::string s = Json(monitor::number(x)).dump();
    const double back = std::strtod(s.c_str(), nullptr);
    EXPECT_EQ(back, x) << s;
    // -0.0 == 0.0 holds, so the comparison above cannot see a lost minus sign; signbit can.
    EXPECT_EQ(std::signbit(back), std::signbit(x)) << s;
  }
  // Whole numbers read as the page and the scripts have always seen them.
  struct Case {
    double x;
    const char* text;
  };
  // 9007199254740991 is 2^53 - 1. It must appear in plain digits, and 4 as "4" rather than "4.0".
  for (const Case& c : {Case{4, "4"}, Case{-3, "-3"}, Case{0, "0"}, Case{2.5, "2.5"},
                        Case{9007199254740991.0, "9007199254740991"}}) {
    EXPECT_EQ(monitor::number(c.x).dump(), c.text);
  }
  // JSON has no way to write NaN or an infinity, so null stands in for them.
  for (const double x : {std::nan(""), std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(monitor::number(x).dump(), "null");
  }
}

TEST(Message, StringsAreEscapedAndReadBack) {
  const std::string text = std::string("a\"b\\c\nd\te") + '\x01' + "/\xc3\xa9";
  Json m;
  m["k"] = text;
  const std::string s = monitor::dump(m);
  EXPECT_EQ(s, "{\"k\":\"a\\\"b\\\\c\\nd\\te\\u0001/\xc3\xa9\"}");
  const auto back = monitor::parse_message(s);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->at("k"), text);
}

TEST(Message, BytesThatAreNotUtf8AreReplacedNotFatal) {
  Json m;
  m["name"] = std::string("bad\xff" "name");
  // The bytes ef bf bd are U+FFFD, the replacement character; the text on both sides of the bad
  // byte survives.
  EXPECT_EQ(monitor::dump(m), "{\"name\":\"bad\xef\xbf\xbdname\"}");
  EXPECT_EQ(monitor::error_message("no \"x\""), R"({"type":"error","error":"no \"x\""})");
}

TEST(Message, MembersKeepTheOrderTheyAreWrittenIn) {
  Json m;
  m["type"] = "set_result";
  m["id"] = 1;
  m["param"] = "p";
  // Sorting by key would put id first, so this fails if Json becomes a sorting type.
  EXPECT_EQ(monitor::dump(m), R"({"type":"set_result","id":1,"param":"p"})");
}

}  // namespace
