// The studio's diagram tree and its YAML: every text survives the trip
// through the written YAML (read back by yaml-cpp, as orvel-gen reads it),
// an unchanged diagram is saved as it was written, and the generator's
// findings are tied to the blocks they concern.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "checker.hpp"
#include "diagram_doc.hpp"

namespace {

using orvel::studio::Json;

// The smallest tree that carries a text: one block with the text as its "str" value.
Json one_text(const std::string& text) {
  Json doc = Json::object();
  doc["model"] = "m";
  doc["blocks"] = Json::array({Json{{"name", "b"}, {"str", text}}});
  return doc;
}

struct ScalarCase {
  const char* text;
  bool plain;  // written without quotes
};
class Scalars : public ::testing::TestWithParam<ScalarCase> {};

TEST_P(Scalars, ReadBackAsTheSameText) {
  const ScalarCase c = GetParam();
  const std::string written = orvel::studio::yaml_scalar(c.text);
  // Checks both directions: "0.9*Umax" must come out unchanged, and "*alias" must come out
  // different. A scalar quoted without need fails just as one left bare by mistake.
  EXPECT_EQ(written == c.text, c.plain) << written;
  const Json doc = one_text(c.text);
  const std::string yaml = orvel::studio::doc_to_yaml(doc).text;
  EXPECT_EQ(orvel::studio::yaml_to_doc(yaml), doc) << yaml;
  // The newline is not in this list because the YAML itself is made of lines.
  for (const char raw : std::string("\r\x01\x1f\x7f"))
    EXPECT_EQ(yaml.find(raw), std::string::npos) << "a control character written raw";
}
// A leading dash alone does not force quotes: "-B/J" stays plain, while "-" and "- item" would
// read as list entries. Likewise "true", "null" and "~" are quoted because YAML gives them a
// meaning of their own, and " lead" and "trail " because a plain scalar loses its outer spaces.
INSTANTIATE_TEST_SUITE_P(
    Texts, Scalars,
    ::testing::Values(ScalarCase{"2", true}, ScalarCase{"0.9*Umax", true}, ScalarCase{"-B/J", true},
                      ScalarCase{".inf", true}, ScalarCase{"0x6040", true}, ScalarCase{"sqrt(2) ^ 3", true},
                      ScalarCase{"", false}, ScalarCase{"true", false}, ScalarCase{"null", false},
                      ScalarCase{"~", false}, ScalarCase{"*alias", false}, ScalarCase{"- item", false},
                      ScalarCase{"-", false}, ScalarCase{"a: b", false}, ScalarCase{"a,b", false},
                      ScalarCase{"#comment", false}, ScalarCase{"x\ny", false}, ScalarCase{"cr\r", false},
                      ScalarCase{"\x01\x7f", false}, ScalarCase{"\"q\"", false}, ScalarCase{"back\\slash", false},
                      ScalarCase{"[x]", false}, ScalarCase{"{y}", false}, ScalarCase{" lead", false},
                      ScalarCase{"trail ", false}, ScalarCase{"&anchor", false}, ScalarCase{"!tag", false},
                      ScalarCase{"%x", false}, ScalarCase{"@x", false}, ScalarCase{"`x`", false},
                      ScalarCase{"|", false}, ScalarCase{"> x", false}, ScalarCase{"'single'", false},
                      ScalarCase{"caf\xc3\xa9", false}, ScalarCase{"?", false}));

// Random texts of every byte but NUL, in keys and in values, nested: the
// tree read back from the YAML written for it is the same tree.
TEST(DiagramDoc, HostileTextsInKeysAndValuesSurviveTheRoundTrip) {
  // The fixed seed gives the same texts on each run, so a failing round can be reproduced.
  std::mt19937 random(20270104);
  auto text = [&] {
    // Lengths run from 0 to 11, so empty texts occur too.
    std::string s(random() % 12, ' ');
    // The remainder is 0 to 254, and adding 1 gives bytes 1 to 255. Sequences that are not valid
    // UTF-8 are therefore part of the test.
    for (char& ch : s) ch = static_cast<char>(1 + random() % 255);
    return s;
  };
  for (int round = 0; round < 500; ++round) {
    Json block = {{"name", text()}, {"type", text()}, {"in", Json::array({text(), text()})}};
    block["real"] = Json::object();
    // The suffix keeps the key from being empty when text() returns nothing; the labels and layout
    // keys below do the same.
    block["real"][text() + "k"] = Json::array({text(), Json::array({text()})});
    Json doc = {{"model", text()}, {"blocks", Json::array({block, Json{{"str", text()}}})}};
    doc["labels"] = Json{{text() + "x", Json{{"real", Json::array({text()})}}}};
    doc["layout"] = Json{{text() + "y", Json::array({"1", "-2"})}};
    const std::string yaml = orvel::studio::doc_to_yaml(doc).text;
    Json back;
    // ASSERT leaves the test at the first failing round, with the offending YAML printed.
    ASSERT_NO_THROW(back = orvel::studio::yaml_to_doc(yaml)) << yaml;
    ASSERT_EQ(back, doc) << yaml;
  }
}

TEST(DiagramDoc, AnUnchangedDiagramKeepsItsTextAndOnlyItsLayoutIsWritten) {
  // The comments and the uneven spacing are the evidence: a tree does not hold them, so they
  // survive only if the original text is reused.
  const std::string original =
      "# a comment the studio must keep\n"
      "model: first   # and this one\n"
      "tsamp: 0.001\n"
      "blocks:\n"
      "  - {name: three, type: constant, out: [c], real: [3]}\n"
      "  - name: rec\n"
      "    type: toFile\n"
      "    in: [c]\n";
  Json doc = orvel::studio::yaml_to_doc(original);
  // The layout is the only difference between the tree and the text it was read from.
  doc["layout"] = Json{{"three", Json::array({"10", "20"})}, {"rec", Json::array({"200", "20"})}};
  const std::string saved = orvel::studio::text_to_save(original, doc);
  // The original must come back byte for byte, with the layout appended after it.
  EXPECT_EQ(saved, original + "layout:\n  three: [10, 20]\n  rec: [200, 20]\n");
  // Moved again: the layout section is replaced, nothing else.
  doc["layout"]["three"] = Json::array({"-5", "7"});
  // The text passed in already ends with a layout section, so this also shows that a second one is
  // not added. The entry for rec, which did not move, keeps its values.
  EXPECT_EQ(orvel::studio::text_to_save(saved, doc),
            original + "layout:\n  three: [-5, 7]\n  rec: [200, 20]\n");
  // Edited: written anew, and it says what the tree says.
  doc["tsamp"] = "0.002";
  // A change outside the layout means the old text no longer matches the tree, so it cannot be
  // kept. The lost comment shows the rewrite, and reading the result back shows that nothing of
  // the tree was lost.
  const std::string fresh = orvel::studio::text_to_save(saved, doc);
  EXPECT_EQ(fresh.find("# a comment"), std::string::npos);
  EXPECT_EQ(orvel::studio::yaml_to_doc(fresh), doc);
}

TEST(DiagramDoc, MalformedYamlSaysWhere) {
  try {
    orvel::studio::yaml_to_doc("model: [unclosed\n");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("2:", 0), 0u) << e.what();
  }
}

class Checker : public ::testing::Test {
 protected:
  // Runs once before the suite's first test, so the catalogue is loaded a single time for all of
  // them and deleted after the last.
  static void SetUpTestSuite() { catalogue_ = new orvel::gen::Catalogue(orvel::gen::load_catalogue(ORVEL_CATALOGUE)); }
  static void TearDownTestSuite() { delete catalogue_; }
  static orvel::gen::Catalogue* catalogue_;
  // Wraps the blocks in a header that is valid by itself, so that findings come from the blocks.
  // Numbers are given as texts, as elsewhere in the tree.
  static Json doc(Json blocks) {
    return Json{{"model", "m"}, {"tsamp", "0.01"}, {"blocks", std::move(blocks)}};
  }
};
orvel::gen::Catalogue* Checker::catalogue_ = nullptr;

// Block e reads u and drives e, and block k reads e and drives u, which closes the loop. The
// constant r feeds e but depends on nothing, so it must not be named.
TEST_F(Checker, AnAlgebraicLoopIsTiedToEveryBlockOnIt) {
  const Json d = doc(Json::array({
      Json{{"name", "r"}, {"type", "constant"}, {"out", {"r"}}, {"real", {"1"}}},
      Json{{"name", "e"}, {"type", "soustraction"}, {"in", {"r", "u"}}, {"out", {"e"}}},
      Json{{"name", "k"}, {"type", "mxmult"}, {"in", {"e"}}, {"out", {"u"}}, {"real", {"2"}}},
  }));
  const auto r = orvel::studio::check_doc(d, ::testing::TempDir(), *catalogue_);
  ASSERT_EQ(r.findings.size(), 1u) << r.yaml;
  EXPECT_NE(r.findings[0].message.find("algebraic loop"), std::string::npos) << r.findings[0].message;
  EXPECT_EQ(r.findings[0].blocks, (std::vector<std::string>{"e", "k"}));
}

TEST_F(Checker, AMistakeInOneBlockIsTiedToThatBlockAtItsLine) {
  const Json d = doc(Json::array({
      Json{{"name", "one"}, {"type", "constant"}, {"out", {"c"}}, {"real", {"1"}}},
      Json{{"name", "twice"}, {"type", "mxmult"}, {"in", {"c"}}, {"out", {"y"}}, {"real", {"2", "3"}}},
  }));
  const auto r = orvel::studio::check_doc(d, ::testing::TempDir(), *catalogue_);
  ASSERT_EQ(r.findings.size(), 1u) << r.yaml;
  EXPECT_EQ(r.findings[0].blocks, (std::vector<std::string>{"twice"}));
  // The line refers to the YAML written for the check, with each block on one line; a change in
  // how blocks are laid out moves this number.
  EXPECT_EQ(r.findings[0].line, 5) << r.yaml;  // model, tsamp, blocks:, one, twice
  EXPECT_NE(r.findings[0].message.find("takes 1 real parameters"), std::string::npos) << r.findings[0].message;
  // The counterpart: the first block alone gives no finding, so the one above is due to the
  // second.
  EXPECT_TRUE(orvel::studio::check_doc(doc(Json::array({d["blocks"][0]})), ::testing::TempDir(), *catalogue_)
                  .findings.empty());
}

}  // namespace
