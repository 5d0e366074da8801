// The escaping of diagram text for generated C and XML, case by case; the
// fuzz test (hostile_text_fuzz.py) checks what the compiler and an XML parser
// make of the results.
#include "c_text.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using namespace std::string_literals;
using orvel::gen::c_comment;
using orvel::gen::c_string_literal;
using orvel::gen::is_c_identifier;
using orvel::gen::xml_attribute;
using orvel::gen::xml_representable;

struct TextCase {
  std::string text, expected;
};

class CStringLiteral : public ::testing::TestWithParam<TextCase> {};
TEST_P(CStringLiteral, HoldsTheBytesAndNothingElse) {
  EXPECT_EQ(c_string_literal(GetParam().text), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, CStringLiteral,
    ::testing::Values(
        TextCase{"", R"("")"}, TextCase{"Kp", R"("Kp")"}, TextCase{R"(a"b\c)", R"("a\"b\\c")"},
        // No trigraph survives: ??/ would be a backslash, ??= a #.
        TextCase{"?\?/", R"("\?\?/")"}, TextCase{"what?", R"("what\?")"},
        TextCase{"a\nb", R"("a\nb")"}, TextCase{"a\rb", R"("a\015b")"}, TextCase{"\t", R"("\011")"},
        TextCase{"x\0"s
                 "1",
                 R"("x\0001")"},
        TextCase{"\x7f", R"("\177")"},
        // UTF-8 as it is; a stray byte escaped with three digits
        // so that the digit after it stays a digit.
        TextCase{"\xc3\xa9t\xc3\xa9", "\"\xc3\xa9t\xc3\xa9\""},
        TextCase{"\xff"
                 "7",
                 R"("\3777")"},
        TextCase{"\xc3", R"("\303")"}, TextCase{"\xc0\x80", R"("\300\200")"},  // overlong NUL
        TextCase{"\xed\xa0\x80", R"("\355\240\200")"},                         // a surrogate
        // A right-to-left override would show code that is not there.
        TextCase{"\xe2\x80\xae", R"("\342\200\256")"}, TextCase{"*/ x /*", R"("*/ x /*")"}));

class CComment : public ::testing::TestWithParam<TextCase> {};
TEST_P(CComment, CannotEndOpenOrSpliceTheComment) {
  EXPECT_EQ(c_comment(GetParam().text), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, CComment,
    ::testing::Values(TextCase{"speed set-point", "speed set-point"},
                      TextCase{"y */ system(\"x\"); /*", "y * / system(\"x\"); / *"},
                      TextCase{"*//*", "* // *"}, TextCase{"**/", "** /"},
                      TextCase{"a\r\nb\tc", "a  b c"}, TextCase{"end\\\n", "end\\ "},
                      TextCase{"x\0y"s, "x y"}, TextCase{"?\?/", "? ?/"}, TextCase{"???", "? ? ?"},
                      TextCase{"\xc3\xa9", "\xc3\xa9"}, TextCase{"a\xff", "a_"},
                      TextCase{"\xe2\x81\xa6", "___"}));

class XmlAttribute : public ::testing::TestWithParam<TextCase> {};
TEST_P(XmlAttribute, EscapesMarkupAndTheWhitespaceNormalisationWouldLose) {
  EXPECT_EQ(xml_attribute(GetParam().text), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Cases, XmlAttribute,
                         ::testing::Values(TextCase{"rad/s", "rad/s"},
                                           TextCase{R"(" onload="x)", "&quot; onload=&quot;x"},
                                           TextCase{"<a>&amp;'", "&lt;a&gt;&amp;amp;'"},
                                           TextCase{"a\tb\nc\rd", "a&#9;b&#10;c&#13;d"},
                                           TextCase{"\xc2\xb0"
                                                    "C",
                                                    "\xc2\xb0"
                                                    "C"}));

TEST(XmlAttribute, TextXmlCannotHoldIsRefusedNotWritten) {
  for (const std::string& bad : {"\0"s, "a\x01"s, "\x1b[0m"s, "\x1f"s, "\xff"s, "\xc3"s,
                                "\xef\xbf\xbe"s, "\xef\xbf\xbf"s, "\xed\xb0\x80"s}) {
    SCOPED_TRACE(testing::PrintToString(bad));
    EXPECT_FALSE(xml_representable(bad));
    EXPECT_THROW(xml_attribute(bad), std::invalid_argument);
  }
  EXPECT_TRUE(xml_representable("\t\n\r\x7f \xf0\x9f\x98\x80"));
}

TEST(IsCIdentifier, LettersDigitsUnderscoreNotLeadingDigit) {
  for (const char* good : {"a", "_", "pi_controller", "Node_12", "_x9"})
    EXPECT_TRUE(is_c_identifier(good)) << good;
  for (const std::string& bad :
       {""s, "9a"s, "a-b"s, "a b"s, "a.b"s, "caf\xc3\xa9"s, "a\0"s, "a*/"s, "x;"s})
    EXPECT_FALSE(is_c_identifier(bad)) << testing::PrintToString(bad);
}

}  // namespace
