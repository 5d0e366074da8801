// The reader as a library, as an editor calls it: a diagram's text with the
// path it stands for, a model or diagnostics that name their blocks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "generator.hpp"

namespace {

namespace fs = std::filesystem;
using namespace orvel::gen;

// Loaded on the first call and then shared by the tests of this program, so they must treat it as
// read-only. If loading throws, the static stays uninitialised and the next call tries again.
const Catalogue& catalogue() {
  static const Catalogue c = load_catalogue(ORVEL_CATALOGUE);
  return c;
}

// A fresh directory for files a diagram refers to.
struct Scratch {
  // The process id keeps test programs running at the same time apart. Two Scratch objects alive
  // in one process would share the directory, and the first destroyed would take the other's files
  // with it, so a test holds one at a time.
  fs::path dir = fs::temp_directory_path() / ("orvel-reader-" + std::to_string(::getpid()));
  Scratch() { fs::create_directories(dir); }
  ~Scratch() { fs::remove_all(dir); }
};

TEST(ReaderLibrary, ATextReadsAsItsFileWouldWithItsSubsystemsBesideIt) {
  Scratch s;
  // The unnamed stream is closed at the end of this statement, so the file is complete before the
  // reader opens it.
  std::ofstream(s.dir / "lag.yaml") << "inputs: [x]\noutputs: [y]\nparameters: {tau: 0.01}\n"
                                       "blocks:\n  - {name: f, type: first_order_filter, in: [x], "
                                       "out: [y], real: {tau: tau}}\n";
  // The buffer is not on disk: only its path places the subsystem.
  const std::string text =
      "model: m\nparameters: {T: 0.002}\ntsamp: T\nblocks:\n"
      "  - {name: c, type: constant, out: [u], real: [1]}\n"
      "  - {name: a, type: subsystem, file: lag.yaml, in: [u], out: [y], parameters: {tau: 5*T}}\n"
      "  - {name: r, type: toNull, in: [y]}\n";
  std::vector<Diagnostic> diagnostics;
  const auto m =
      read_diagram_text(text, (s.dir / "unsaved.yaml").string(), catalogue(), diagnostics);
  ASSERT_TRUE(m) << (diagnostics.empty() ? "" : diagnostics[0].text());
  // The subsystem leaves no block of its own: its single inner block stands in its place, so the
  // list is c, a.f, r.
  ASSERT_EQ(m->blocks.size(), 3u);
  EXPECT_EQ(m->blocks[1].name, "a.f");
  EXPECT_EQ(m->blocks[1].real[0], 5 * 0.002);
  EXPECT_EQ(m->tsamp, 0.002);
  // The paths are compared as strings, so the expected one is resolved too; a temporary directory
  // reached through a symbolic link would differ otherwise.
  EXPECT_EQ(m->subsystem_files,
            (std::vector<std::string>{fs::weakly_canonical(s.dir / "lag.yaml").string()}));
  // Only the diagram's own T is listed; the subsystem's tau is not.
  EXPECT_EQ(m->parameters, (std::vector<std::pair<std::string, double>>{{"T", 0.002}}));
}

struct NamedCase {
  const char* what;
  // Pasted straight after the "blocks:" line, hence the two-space indent. It may also close the
  // list and go on with top-level keys, as the "substeps: 0" case does.
  std::string blocks;
  // A fragment that the diagnostic must contain, not its whole wording.
  std::string message;
  // Compared in order; empty when the mistake belongs to no block.
  std::vector<std::string> named;
};

class DiagnosticsNameTheirBlocks : public ::testing::TestWithParam<NamedCase> {};

TEST_P(DiagnosticsNameTheirBlocks, ForAnEditorToMarkThem) {
  const NamedCase& c = GetParam();
  std::vector<Diagnostic> diagnostics;
  const auto m = read_diagram_text("model: m\ntsamp: 0.01\nblocks:\n" + c.blocks, "buffer.yaml",
                                   catalogue(), diagnostics);
  EXPECT_FALSE(m);
  // Must be an ASSERT: the lines below index the first diagnostic.
  ASSERT_EQ(diagnostics.size(), 1u) << c.what;
  EXPECT_NE(diagnostics[0].message.find(c.message), std::string::npos) << diagnostics[0].message;
  EXPECT_EQ(diagnostics[0].blocks, c.named) << c.what;
  EXPECT_EQ(diagnostics[0].where.file, "buffer.yaml");
}

// In the loop case p reads r's output and r reads p's output q, so both are named, while c only
// feeds the loop and is not. Tests are named by index because gtest names cannot hold the spaces
// found in `what`.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiagnosticsNameTheirBlocks,
    ::testing::Values(
        NamedCase{"a loop names every block on it",
                  "  - {name: c, type: constant, out: [x]}\n"
                  "  - {name: p, type: addition, in: [x, r], out: [q]}\n"
                  "  - {name: r, type: mxmult, in: [q], out: [r], real: [0.5]}\n",
                  "algebraic loop",
                  {"p", "r"}},
        NamedCase{
            "a refusal of the block's own check",
            "  - {name: c, type: constant, out: [x]}\n"
            "  - {name: sat, type: saturation, in: [x], out: [y], real: {lower: 1, upper: 0}}\n",
            "refuses its parameters",
            {"sat"}},
        NamedCase{"a wrong parameter count",
                  "  - {name: c, type: constant, out: [x], real: [1, 2]}\n",
                  "takes 1 real",
                  {"c"}},
        NamedCase{"an input nobody drives",
                  "  - {name: a, type: absV, in: [nowhere], out: [y]}\n",
                  "no output drives signal 'nowhere'",
                  {"a"}},
        NamedCase{"a mistake of the diagram, not of a block",
                  "  - {name: c, type: constant, out: [x]}\nsubsteps: 0\n",
                  "substeps must be",
                  {}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The catalogue's feedthrough rules are checked when it loads: a rule that
// names no parameter or a malformed entry would decide orders silently.
TEST(ReaderLibrary, AMalformedFeedthroughRuleStopsTheCatalogue) {
  Scratch s;
  // The entry stops where the feedthrough key will be appended at the same indent. It offers the
  // real parameter b with two items and the integer parameter mode, which the rules below refer to
  // or miss.
  const std::string head =
      "blocks:\n  - type: t\n    family: f\n    inputs: 1\n    outputs: 1\n"
      "    real:\n      - {name: b, count: 2}\n    int:\n      - {name: mode}\n";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{unless_zero: \"c[0]\"}", "feedthrough: no parameter 'c'"},
      {"{unless_zero: \"b[x]\"}", "feedthrough: 'b[x]' is neither NAME nor NAME[K]"},
      {"{unless_zero: \"b[0\"}", "feedthrough: 'b[0' is neither NAME nor NAME[K]"},
      {"{by_column: mode}", "feedthrough: no parameter 'mode'"},
      {"{unless: {mode: 1}}", "feedthrough unless must map one integer parameter to a list"},
      {"{inputs: all}", "a feedthrough map needs by_column, unless_zero or unless"},
  };
  for (const auto& [rule, message] : cases) {
    // Each pass truncates and rewrites the same file, closed again before the load.
    std::ofstream(s.dir / "cat.yaml") << head << "    feedthrough: " << rule << "\n";
    try {
      load_catalogue((s.dir / "cat.yaml").string());
      // Records the failure without leaving the test, so the remaining rules are still tried.
      ADD_FAILURE() << rule << " loaded";
    } catch (const Failure& f) {
      EXPECT_NE(f.diagnostic.message.find(message), std::string::npos)
          << rule << ": " << f.diagnostic.message;
    }
  }
}

}  // namespace
