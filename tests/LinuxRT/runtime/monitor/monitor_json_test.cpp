// The JSON the monitor reads from pages and writes to them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "json.hpp"

namespace {

using orvel::monitor::json::Value;
namespace json = orvel::monitor::json;

TEST(Json, ReadsTheFlatObjectsPagesSend) {
  // The two raw literals join into one object. Spaces stand before it, after it and around some
  // colons and commas, so whitespace is covered too, and the parser itself has to undo the
  // backslash escapes.
  const auto m = json::parse_flat_object(
      R"( {"type" : "set", "id":7, "param":"pi.\"x\"\\y", "value":-1.5e-3, "on":true, "off":false,)"
      R"( "none":null, "signals":[0, 3 ,12], "empty":[], "u":"\u0041"} )");
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->at("type").text, "set");
  EXPECT_EQ(m->at("id").kind, Value::Kind::kNumber);
  EXPECT_EQ(m->at("id").number, 7);
  EXPECT_EQ(m->at("param").text, "pi.\"x\"\\y");
  EXPECT_EQ(m->at("value").number, -1.5e-3);
  EXPECT_TRUE(m->at("on").boolean);
  EXPECT_EQ(m->at("off").kind, Value::Kind::kBool);
  EXPECT_FALSE(m->at("off").boolean);
  EXPECT_EQ(m->at("none").kind, Value::Kind::kNull);
  EXPECT_EQ(m->at("signals").numbers, (std::vector<double>{0, 3, 12}));
  // An empty array keeps the number-list kind instead of turning into null.
  EXPECT_EQ(m->at("empty").kind, Value::Kind::kNumbers);
  EXPECT_TRUE(m->at("empty").numbers.empty());
  EXPECT_EQ(m->at("u").text, "A");
  EXPECT_TRUE(json::parse_flat_object("{}").has_value());
}

class Malformed : public ::testing::TestWithParam<const char*> {};

TEST_P(Malformed, IsRefusedWhole) { EXPECT_FALSE(json::parse_flat_object(GetParam()).has_value()); }
INSTANTIATE_TEST_SUITE_P(Cases, Malformed,
                         ::testing::Values("", "[]", "{", "{\"a\":1", "{\"a\":1,}", "{\"a\" 1}",
                                           "{a:1}", "{\"a\":1} x", "{\"a\":[1,]}",
                                           "{\"a\":[\"x\"]}", "{\"a\":{\"b\":1}}",
                                           "{\"a\":\"unterminated}", "{\"a\":\"\\q\"}",
                                           "{\"a\":\"\\u00e9\"}", "{\"a\":tru}", "{\"a\":1e}"));

TEST(Json, NumbersReadBackAsTheSameDouble) {
  for (const double x : {0.0, -0.0, 0.1, 1.0 / 3.0, 2e-4 * 3, 1e300, -2.2250738585072014e-308,
                         5e-324, 123456789012345678.0}) {
    std::string s;
    json::append_number(s, x);
    const double back = std::strtod(s.c_str(), nullptr);
    EXPECT_EQ(back, x) << s;
    // Needed because -0.0 == 0.0 holds, so the comparison above would miss a lost sign.
    EXPECT_EQ(std::signbit(back), std::signbit(x)) << s;
  }
  // JSON has no spelling for NaN or the infinities, so they go out as null.
  for (const double x : {std::nan(""), std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity()}) {
    std::string s;
    json::append_number(s, x);
    EXPECT_EQ(s, "null");
  }
}

TEST(Json, StringsAreEscapedAndReadBack) {
  const std::string text = std::string("a\"b\\c\nd\te") + '\x01' + "/\xc3\xa9";
  std::string s;
  json::append_string(s, text);
  EXPECT_EQ(s, "\"a\\\"b\\\\c\\u000ad\\u0009e\\u0001/\xc3\xa9\"");
  const auto m = json::parse_flat_object("{\"k\":" + s + "}");
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->at("k").text, text);
}

}  // namespace
