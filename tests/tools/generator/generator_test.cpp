// orvel-gen run as a build runs it: diagrams with one mistake each, the
// shipped models regenerated, the block reference regenerated.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "subprocess.hpp"
#include "temp_working_dir.hpp"

namespace {

namespace fs = std::filesystem;
using orvel_test::read_file;
using orvel_test::run_program;

// Runs the model generator as a child process on diagrams written into temporary directories and
// judges it from outside: by exit status, by the position and text on stderr, and by the C module
// it prints or writes. Every run goes through generate, which puts the program and its catalogue
// before the caller's arguments. Tables of cases feed the parameterized tests for mistakes, block
// order and subsystems; the other tests search the module for exact fragments, so a change of its
// formatting fails them as a change of a value does. The last tests compare committed modules and
// reference pages with fresh output.
orvel_test::ProgramResult generate(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {ORVEL_GEN, "--catalogue", ORVEL_CATALOGUE};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv);
}

// A small valid model the error cases start from: line 1 "model: m",
// line 2 "tsamp: 0.01", line 3 "blocks:", then one block per line from line 4.
struct ErrorCase {
  // Shown only when a check fails; it takes no part in the comparison.
  const char* what;
  std::string diagram;
  // Begins with line:column, both counted from 1. It is searched for, not compared whole, so it
  // may stop early where the rest of the message is left open, as after "YAML syntax error: ".
  std::string message;  // expected on stderr, after "case.yaml:"
  bool fmu = false;     // generated with --fmu
};

// The table is a static local, built on the first call and alive until the program ends, so the
// reference returned stays valid and no order of initialisation between globals matters.
const std::vector<ErrorCase>& error_cases() {
  // How a position is counted: in "  - {name: c, type: constnat, out: [x]}" the brace is column 5,
  // the name's value column 12 and the type's value column 21, so the misspelt type is reported at
  // 4:21. Inserting text before the mistake in a diagram moves the expected column with it. Where
  // two places are involved, as with a duplicate name, the message begins at the second and
  // mentions the first.
  static const std::vector<ErrorCase> cases = {
      {"unknown block type, with the nearest names",
       "model: m\ntsamp: 0.01\nblocks:\n  - {name: c, type: constnat, out: [x]}\n",
       "4:21: unknown block type 'constnat' (nearest in the catalogue: constant,"},
      {"duplicate block name",
       "model: m\ntsamp: 0.01\nblocks:\n  - {name: c, type: constant, out: [x]}\n"
       "  - {name: c, type: constant, out: [y]}\n",
       "5:12: duplicate block name 'c' (first at 4:12)"},
      {"two drivers of one signal",
       "model: m\ntsamp: 0.01\nblocks:\n  - {name: a, type: constant, out: [x]}\n"
       "  - {name: b, type: constant, out: [x]}\n",
       "5:37: signal 'x' has two drivers: block 'a' drives it already (at 4:37)"},
      {"an input nobody drives",
       "model: m\ntsamp: 0.01\nblocks:\n  - {name: a, type: absV, in: [nowhere], out: [y]}\n",
       "4:32: input 1 of block 'a': no output drives signal 'nowhere'"},
      {"too many inputs",
       "model: m\ntsamp: 0.01\nblocks:\n  - {name: c, type: constant, out: [x]}\n"
       "  - {name: s, type: addition, in: [x, x, x], out: [y]}\n",
       "5:35: block 's' of type addition takes 2 inputs, the diagram gives 3"},
      {"too few outputs",
       "model: m\ntsamp: 0.01\nblocks:\n  - {name: c, type: constant, out: [x]}\n"
       "  - {name: k, type: clarke_FLOAT_function, in: [x, x], out: [a]}\n",
       "5:61: block 'k' of type clarke_FLOAT_function takes 2 outputs, the diagram gives 1"},
      {"inputs outside the range the instance may choose",
       "model: m\ntsamp: 0.01\nblocks:\n  - {name: c, type: constant, out: [x]}\n"
       "  - {name: k, type: forward_clarke, in: [x], out: [a, b]}\n",
       "5:41: block 'k' of type forward_clarke takes 2 to 3 inputs, the diagram gives 1"},
      {"too many positional parameters",
       "model: m\ntsamp: 0.01\nblocks:\n  - {name: c, type: constant, out: [x], real: [1, 2]}\n",
       "4:47: block 'c' of type constant takes 1 real parameters (Value), the diagram gives 2"},
      {"a parameter count that depends on another parameter",
       "model: m\ntsamp: 0.01\nblocks:\n  - {name: c, type: constant, out: [x]}\n"
       "  - {name: g, type: mxmult, in: [x, x], out: [y], real: {Gains: [1]}}\n",
       "5:65: block 'g': real parameter Gains takes 2 entries, the diagram gives 1"},
      {"a matrix whose size another parameter sets",
       "model: m\ntsamp: 0.01\nblocks:\n  - {name: c, type: constant, out: [x]}\n"
       "  - {name: p, type: css, in: [x], out: [y], int: [2, 1, 1, 1, 5, 7, 9, 10],\n"
       "     real: {A: [1, 2], B: [0, 1], C: [1, 0], D: [0]}}\n",
       "6:16: block 'p': real parameter A takes 4 entries, the diagram gives 2"},
      {"text where a number belongs",
       "model: m\ntsamp: 0.01\nblocks:\n  - {name: c, type: constant, out: [x], real: [one]}\n",
       "4:48: real entry 'one' of block 'c' is not a number"},
      {"a fraction where an integer belongs",
       "model: m\ntsamp: 0.01\nblocks:\n  - {name: c, type: constant, out: [x]}\n"
       "  - {name: s, type: shift_left_function, in: [x], out: [y], int: {n: 1.5}}\n",
       "5:70: int parameter n of block 's': '1.5' is not an integer"},
      {"an unknown parameter name",
       "model: m\ntsamp: 0.01\nblocks:\n  - {name: c, type: constant, out: [x], real: {Valeu: "
       "1}}\n",
       "4:48: block type constant has no real parameter 'Valeu' (it has Value)"},
      {"a missing parameter without default",
       "model: m\ntsamp: 0.01\nblocks:\n  - {name: e, type: epos_canopen_enc, out: [x], int: "
       "[1]}\n",
       "4:5: block 'e' of type epos_canopen_enc needs its real parameter counts ('real:')"},
      {"text on a block that reads none",
       "model: m\ntsamp: 0.01\nblocks:\n  - {name: c, type: constant, out: [x], str: hello}\n",
       "4:46: block type constant reads no text: 'str' does not apply"},
      {"a model name that is not a C identifier",
       "model: 2fast\ntsamp: 0.01\nblocks:\n  - {name: c, type: constant, out: [x]}\n",
       "1:8: model name '2fast' is not a C identifier"},
      {"a sampling period of zero",
       "model: m\ntsamp: 0\nblocks:\n  - {name: c, type: constant, out: [x]}\n",
       "2:8: tsamp must be above 0 s, the diagram gives 0"},
      {"a negative sampling period",
       "model: m\ntsamp: -0.001\nblocks:\n  - {name: c, type: constant, out: [x]}\n",
       "2:8: tsamp must be above 0 s, the diagram gives -0.001"},
      {"no sampling period", "model: m\nblocks:\n  - {name: c, type: constant, out: [x]}\n",
       "1:1: the diagram needs 'tsamp' (the sampling period in seconds)"},
      {"zero sub-steps",
       "model: m\ntsamp: 0.01\nsubsteps: 0\nblocks:\n  - {name: c, type: constant, out: [x]}\n",
       "3:11: substeps must be at least 1, the diagram gives 0"},
      {"a sub-step block without a sub-step loop",
       "model: m\ntsamp: 0.01\nblocks:\n  - {name: c, type: constant, out: [x], substep: true}\n",
       "4:50: 'substep: true' needs a sub-step loop: the diagram has substeps 1 and no "
       "continuous-state block"},
      {"a misspelt key",
       "model: m\ntsamp: 0.01\nblocks:\n  - {name: c, type: constant, outs: [x]}\n",
       "4:31: unknown key 'outs' in a block"},
      {"a YAML syntax error",
       "model: m\ntsamp: 0.01\nblocks:\n  - {name: c, type: constant, out: [x]\n",
       "5:1: YAML syntax error: "},
      {"a doubled sign on an integer",
       "model: m\ntsamp: 0.01\nblocks:\n  - {name: c, type: constant, out: [x]}\n"
       "  - {name: s, type: shift_left_function, in: [x], out: [y], int: {n: --5}}\n",
       "5:70: int parameter n of block 's': '--5' is not an integer"},
      {"a sign after a sign",
       "model: m\ntsamp: 0.01\nblocks:\n  - {name: c, type: constant, out: [x]}\n"
       "  - {name: s, type: shift_left_function, in: [x], out: [y], int: {n: +-7}}\n",
       "5:70: int parameter n of block 's': '+-7' is not an integer"},
      {"a sign inside a hexadecimal number",
       "model: m\ntsamp: 0.01\nblocks:\n  - {name: c, type: constant, out: [x]}\n"
       "  - {name: s, type: shift_left_function, in: [x], out: [y], int: {n: 0x-5}}\n",
       "5:70: int parameter n of block 's': '0x-5' is not an integer"},
      {"a doubled sign on a real",
       "model: m\ntsamp: 0.01\nblocks:\n  - {name: c, type: constant, out: [x], real: [--5]}\n",
       "4:48: real entry '--5' of block 'c' is not a number"},
      {"a key given twice in one map",
       "model: m\ntsamp: 0.01\nblocks:\n  - {name: c, type: constant, out: [x], real: [1], real: [2]}\n",
       "4:52: duplicate key 'real' (first at 4:41)"},
      {"infinity where the reference wants a finite value",
       "model: m\ntsamp: 0.01\nblocks:\n  - {name: c, type: constant, out: [x], real: [-.inf]}\n",
       "4:48: real parameter Value of block 'c' must be finite"},
      {"a sampling period the model time cannot advance by",
       "model: m\ntsamp: 1.0e-300\nblocks:\n  - {name: c, type: constant, out: [x]}\n",
       "2:8: tsamp 1.0e-300 is too small: the model time stops advancing at"},
      {"a state-space plant whose D feeds through closes an algebraic loop",
       "model: m\ntsamp: 0.01\nblocks:\n  - {name: c, type: constant, out: [r]}\n"
       "  - {name: e, type: soustraction, in: [r, y], out: [e]}\n"
       "  - {name: p, type: discrete_ss, in: [e], out: [y], int: [1], real: {A: [0.5], B: [1], C: [1], D: [0.1]}}\n",
       "5:5: algebraic loop: blocks 'e', 'p' need each other's outputs in the same call"},
      {"a value the block's own check refuses, pointed at by the entry it names",
       "model: m\ntsamp: 0.01\nblocks:\n  - {name: c, type: constant, out: [x]}\n"
       "  - {name: sat, type: saturation, in: [x], out: [y], real: {lower: 2, upper: 1}}\n",
       "5:68: block 'sat' refuses its parameters: saturation: parameter lower (realPar[0]) = 2 is "
       "above upper (realPar[1]) = 1"},
      {"a value the block's own check refuses, pointed at by the field it names",
       "model: m\ntsamp: 0.01\nblocks:\n  - {name: c, type: constant, out: [x]}\n"
       "  - {name: pid, type: pid_controller, in: [x], out: [y], real: {Kp: 1, Tf: -0.5}}\n",
       "5:76: block 'pid' refuses its parameters: pid_controller: Tf: must be finite and not "
       "negative, is -0.5"},
      {"an expression with a doubled sign",
       "model: m\ntsamp: 0.01\nparameters: {a: 1}\nblocks:\n  - {name: c, type: constant, out: [x], real: [a--1]}\n",
       "5:48: real entry 'a--1' of block 'c' is not a number: a sign may not follow a sign"},
      {"an expression naming no parameter",
       "model: m\ntsamp: 0.01\nparameters: {J: 1}\nblocks:\n  - {name: c, type: constant, out: [x], real: {Value: 2*Jx}}\n",
       "5:55: real parameter Value of block 'c': '2*Jx' is not a number: no parameter 'Jx'"},
      {"an expression that divides by zero",
       "model: m\ntsamp: 0.01\nblocks:\n  - {name: c, type: constant, out: [x], real: [1/(2-2)]}\n",
       "4:48: real entry '1/(2-2)' of block 'c' is not a number: the expression gives an infinite value"},
      {"a fraction from an expression where an integer belongs",
       "model: m\ntsamp: 0.01\nparameters: {a: 1}\nblocks:\n  - {name: c, type: constant, out: [x]}\n"
       "  - {name: s, type: shift_left_function, in: [x], out: [y], int: {n: a/2}}\n",
       "6:70: int parameter n of block 's': 'a/2' is not an integer: the expression gives 0.5"},
      {"a parameter that uses one defined after it",
       "model: m\ntsamp: 0.01\nparameters: {a: 2*b, b: 1}\nblocks:\n  - {name: c, type: constant, out: [x]}\n",
       "3:17: parameter a: '2*b' is not a number: no parameter 'b'"},
      {"a parameter named like a function",
       "model: m\ntsamp: 0.01\nparameters: {sin: 1}\nblocks:\n  - {name: c, type: constant, out: [x]}\n",
       "3:14: parameter name 'sin' is not an identifier free for a parameter"},
      {"a rate of no period",
       "model: m\ntsamp: 0.01\nblocks:\n  - {name: c, type: constant, out: [x], every: 0}\n",
       "4:48: every '0' must be a whole number of periods, at least 1"},
      {"an offset beyond the rate",
       "model: m\ntsamp: 0.01\nblocks:\n  - {name: c, type: constant, out: [x], every: 4, offset: 4}\n",
       "4:59: offset '4' must be a whole number of periods from 0 to every - 1 (3)"},
      {"a rate on a block the sub-step loop advances",
       "model: m\ntsamp: 0.01\nblocks:\n  - {name: c, type: constant, out: [x]}\n"
       "  - {name: i, type: integral, in: [x], out: [y], every: 2}\n",
       "5:57: block 'i' is advanced by the sub-step loop every period"},
      {"an algebraic loop, named block by block",
       "model: m\ntsamp: 0.01\nblocks:\n  - {name: c, type: constant, out: [x]}\n"
       "  - {name: p, type: addition, in: [x, r], out: [q]}\n"
       "  - {name: r, type: mxmult, in: [q], out: [r], real: [0.5]}\n",
       "5:5: algebraic loop: blocks 'p', 'r' need each other's outputs in the same call (p -> r -> "
       "p)"},
  };
  return cases;
}

// Carries only the parameter. Both tables of mistakes, the general one and the one for the fmu
// section, are instantiated on it and so pass through the same checks.
class DiagramErrors : public ::testing::TestWithParam<ErrorCase> {};

// Each case has to fail in full: exit status 1, a message at the right place, no module directory
// and nothing on stdout. The directory is new for each case, so no output of an earlier one can be
// mistaken for its own.
TEST_P(DiagramErrors, PointAtThePlaceWriteNoModuleAndFail) {
  const ErrorCase& c = GetParam();
  orvel_test::TempWorkingDir dir;
  std::ofstream(dir.path() / "case.yaml") << c.diagram;
  std::vector<std::string> args = {"--output-dir", dir.path().string()};
  // Without the option a case runs as an ordinary generation; the cases of the fmu section set it.
  // The diagram's path comes last, after the options.
  if (c.fmu) args.push_back("--fmu");
  args.push_back((dir.path() / "case.yaml").string());
  const auto r = generate(args);
  EXPECT_EQ(r.exit_status, 1) << c.what;
  // The generator names the diagram by the path it was given, so the expected text starts with the
  // full path and not with case.yaml alone.
  const std::string expected = (dir.path() / "case.yaml").string() + ":" + c.message;
  EXPECT_NE(r.err.find(expected), std::string::npos)
      << c.what << "\nexpected: " << expected << "\ngot: " << r.err;
  // m_gen is the directory a successful run creates for a model named m, as
  // AValidDiagramOfTheSameShapeGenerates shows.
  EXPECT_FALSE(fs::exists(dir.path() / "m_gen")) << c.what;
  EXPECT_EQ(r.out, "");
}

// Test names may not hold spaces or punctuation, so the index is used and not the description: the
// first case is Cases/DiagramErrors.PointAtThePlaceWriteNoModuleAndFail/case0. A case inserted in
// the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Cases, DiagramErrors, ::testing::ValuesIn(error_cases()),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// Mistakes of the fmu: section, on a model with a constant x, a unit delay
// y and a gain g (lines 4 to 6); its fmu: section starts on line 7.
const std::vector<ErrorCase>& fmu_error_cases() {
  const std::string model =
      "model: m\ntsamp: 0.01\nblocks:\n  - {name: c, type: constant, out: [x]}\n"
      "  - {name: d, type: unitDelay, in: [x], out: [y]}\n"
      "  - {name: k, type: mxmult, in: [y], out: [g], real: [2]}\n";
  // The doubled backslashes leave the escapes \x01 and \e as text in the diagram. The YAML parser
  // decodes them inside the double quotes, so the control character exists only after parsing and
  // the generator has to check the decoded value.
  static const std::vector<ErrorCase> cases = {
      {"outputs at the step's end from a block that reads its input in its output call",
       model + "fmu:\n  outputs_at: step_end\n  outputs: [{signal: y}, {signal: g}]\n",
       "8:15: fmu: outputs_at: step_end needs every output driven by a block whose output is its "
       "state alone (feedthrough none, discrete update); 'g' is driven by 'k' (mxmult)",
       true},
      {"an unknown timing", model + "fmu:\n  outputs_at: later\n  outputs: [{signal: y}]\n",
       "8:15: fmu: outputs_at is last_period (the default) or step_end", true},
      {"a control character in a description, which XML cannot hold",
       model + "fmu:\n  outputs: [{signal: y, description: \"a\\x01b\"}]\n",
       "8:38: fmu: the description holds a control character or bytes that are not UTF-8, which "
       "modelDescription.xml cannot hold",
       true},
      {"an escape sequence in a unit", model + "fmu:\n  outputs: [{signal: y, unit: \"\\e[2J\"}]\n",
       "8:31: fmu: the unit holds a control character", true},
  };
  return cases;
}

// The prefix FmuSection keeps these apart from the general cases, so both sets can start again at
// case0.
INSTANTIATE_TEST_SUITE_P(FmuSection, DiagramErrors, ::testing::ValuesIn(fmu_error_cases()),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// A plain TEST may share the name DiagramErrors with the parameterized fixture because the
// instantiated suites carry a prefix, as in Cases/DiagramErrors.
TEST(DiagramErrors, AValidDiagramOfTheSameShapeGenerates) {
  // The error cases differ from this one by their one mistake.
  orvel_test::TempWorkingDir dir;
  std::ofstream(dir.path() / "m.yaml")
      << "model: m\ntsamp: 0.01\nblocks:\n  - {name: c, type: constant, out: [x], real: [1]}\n"
         "  - {name: s, type: addition, in: [x, x], out: [y]}\n";
  const auto r = generate({"--output-dir", dir.path().string(), (dir.path() / "m.yaml").string()});
  // If this fails, the cases above prove little: they could be refused for something in the common
  // shape and not for their own mistake.
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir.path() / "m_gen" / "m.c"));
}

// orvel_add_model_program(NAME diagram.yaml) passes NAME: the module must carry it.
TEST(DiagramErrors, AModelNameOtherThanTheProgramsIsRefused) {
  orvel_test::TempWorkingDir dir;
  std::ofstream(dir.path() / "m.yaml")
      << "model: m\ntsamp: 0.01\nblocks:\n  - {name: c, type: constant, out: [x]}\n";
  const auto r = generate(
      {"--model", "other", "--output-dir", dir.path().string(), (dir.path() / "m.yaml").string()});
  EXPECT_EQ(r.exit_status, 1);
  // Position 1:8 is the value after "model: ", so the message points at the name in the diagram
  // and not at the command line option that disagrees with it.
  EXPECT_NE(r.err.find((dir.path() / "m.yaml").string() +
                       ":1:8: the diagram's model is 'm', the program is named 'other'"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(dir.path() / "m_gen"));
}

// Names of the blocks in table order, from the module's block comments.
std::vector<std::string> table_order(const std::string& module) {
  std::vector<std::string> names;
  std::size_t at = 0;
  while ((at = module.find("/* block ", at)) != std::string::npos) {
    const std::size_t colon = module.find(": ", at), paren = module.find(" (", colon);
    names.push_back(module.substr(colon + 2, paren - colon - 2));
    // Going on behind the name is what ends the loop; from the old position the same comment would
    // be found again.
    at = paren;
  }
  return names;
}

struct OrderCase {
  const char* what;
  // Complete lines with their indentation and newlines, since they are appended as they stand
  // below "blocks:".
  std::string blocks;                 // the diagram's blocks
  std::vector<std::string> expected;  // table order
};

class DataflowOrder : public ::testing::TestWithParam<OrderCase> {};

// The module goes to stdout, so nothing is written beside the diagram and the order can be read
// from the output directly.
TEST_P(DataflowOrder, WritersFirstOtherwiseFileOrder) {
  const OrderCase& c = GetParam();
  orvel_test::TempWorkingDir dir;
  std::ofstream(dir.path() / "m.yaml") << "model: m\ntsamp: 0.01\nblocks:\n" << c.blocks;
  const auto r = generate({"--stdout", (dir.path() / "m.yaml").string()});
  // Fatal, because the output of a failed run holds no table to read.
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(table_order(r.out), c.expected) << c.what;
}

// At each step the first block of the file whose same-call inputs are all written goes next. In
// the first case a_sink waits for a2 and b1 is free, so b1 goes first; then a1, the only free
// block before b_sink; then a2, then a_sink. b_sink was free since b1 but stands last in the file.
// In the feedback cases e waits for y and p does not need e in the same call, so the order is c,
// p, e.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataflowOrder,
    ::testing::Values(
        OrderCase{"two independent chains written backwards: each chain in dependency order, the "
                  "earliest free block of the file first",
                  "  - {name: a_sink, type: toFile, in: [a2]}\n"
                  "  - {name: b1, type: constant, out: [b1]}\n"
                  "  - {name: a2, type: absV, in: [a1], out: [a2]}\n"
                  "  - {name: a1, type: constant, out: [a1]}\n"
                  "  - {name: b_sink, type: toNull, in: [b1]}\n",
                  {"b1", "a1", "a2", "a_sink", "b_sink"}},
        OrderCase{
            "an input stored for the next period (unitDelay's) does not order its writer first",
            "  - {name: delay, type: unitDelay, in: [sum], out: [last]}\n"
            "  - {name: one, type: constant, out: [one]}\n"
            "  - {name: add, type: addition, in: [one, last], out: [sum]}\n",
            {"delay", "one", "add"}},
        OrderCase{"an integrator's output does not wait for its input",
                  "  - {name: gain, type: mxmult, in: [x], out: [dx], real: [-1]}\n"
                  "  - {name: integ, type: integral, in: [dx], out: [x]}\n",
                  {"integ", "gain"}},
        OrderCase{"a discrete state space with a zero D column runs before the writer of that input",
                  "  - {name: c, type: constant, out: [r]}\n"
                  "  - {name: e, type: soustraction, in: [r, y], out: [e]}\n"
                  "  - {name: p, type: discrete_ss, in: [e], out: [y], int: [1], real: {A: [0.5], B: [1], C: [1], D: [0]}}\n",
                  {"c", "p", "e"}},
        OrderCase{"a transfer function with b0 = 0 runs before its input",
                  "  - {name: c, type: constant, out: [r]}\n"
                  "  - {name: e, type: soustraction, in: [r, y], out: [e]}\n"
                  "  - {name: p, type: discrete_tf, in: [e], out: [y], int: [2, 2], real: {b: [0, 1], a: [1, -0.5]}}\n",
                  {"c", "p", "e"}},
        OrderCase{"a continuous state space with D = 0 runs before its input",
                  "  - {name: c, type: constant, out: [r]}\n"
                  "  - {name: e, type: soustraction, in: [r, y], out: [e]}\n"
                  "  - {name: p, type: css, in: [e], out: [y], int: [1, 1, 1, 1, 2, 3, 4, 5], real: [0, -1, 1, 1, 0, 0]}\n",
                  {"c", "p", "e"}},
        OrderCase{"a forward-Euler integrator runs before its input",
                  "  - {name: c, type: constant, out: [r]}\n"
                  "  - {name: e, type: soustraction, in: [r, y], out: [e]}\n"
                  "  - {name: p, type: discrete_integrator, in: [e], out: [y], int: {method: 0}}\n",
                  {"c", "p", "e"}},
        OrderCase{"an order that is already right stays",
                  "  - {name: c, type: constant, out: [c]}\n"
                  "  - {name: g, type: mxmult, in: [c], out: [g], real: [2]}\n"
                  "  - {name: r, type: toNull, in: [c, g]}\n",
                  {"c", "g", "r"}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Which value decided the order is fixed for the instance (-P, the monitor):
// a D changed to non-zero would read an input its writer has not written yet.
TEST(DataflowOrder, TheValuesThatCutAnInputAreFixedInTheTable) {
  orvel_test::TempWorkingDir dir;
  // The loop from e to p and back can be ordered only because D is 0: p then gives y without
  // reading e, and e can run after it.
  std::ofstream(dir.path() / "m.yaml")
      << "model: m\ntsamp: 0.01\nblocks:\n  - {name: c, type: constant, out: [r]}\n"
         "  - {name: e, type: soustraction, in: [r, y], out: [e]}\n"
         "  - {name: p, type: discrete_ss, in: [e], out: [y], int: [1], "
         "real: {A: [0.5], B: [1], C: [1], D: [0]}}\n";
  const auto r = generate({"--stdout", (dir.path() / "m.yaml").string()});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  // C and D are both given as numbers, yet only D carries the order: C stays live and D becomes
  // fixed. Marking D live here would let a running model be changed into one its block order does
  // not fit.
  EXPECT_NE(r.out.find("{\"C\", 0, 1, ORVEL_PARAM_LIVE}, {\"D\", 0, 1, ORVEL_PARAM_FIXED}"), std::string::npos)
      << r.out;
  // In the file's order nothing relies on D: it stays live.
  std::ofstream(dir.path() / "m.yaml", std::ios::app) << "order: listed\n";
  // The file was reopened for appending, so the same diagram is generated again with a single line
  // more; the difference in D's entry comes from that line alone.
  const auto listed = generate({"--stdout", (dir.path() / "m.yaml").string()});
  ASSERT_EQ(listed.exit_status, 0) << listed.err;
  EXPECT_NE(listed.out.find("{\"D\", 0, 1, ORVEL_PARAM_LIVE}"), std::string::npos);
}

// Parameters of the length "the rest" take their documented default, .inf is
// read where the reference allows it.
TEST(ModuleText, RestDefaultsAndInfinities) {
  orvel_test::TempWorkingDir dir;
  // Three spellings of infinity are given: .inf, +.inf and -.Inf. The blocks s, g, p and l are
  // already in dataflow order, so their parameter arrays are numbered 0 to 3 in the order of the
  // file.
  std::ofstream(dir.path() / "m.yaml")
      << "model: m\ntsamp: 0.01\nblocks:\n  - {name: s, type: step, out: [x], real: {time: .inf}}\n"
         "  - {name: g, type: gain, in: [x], out: [y]}\n"
         "  - {name: p, type: polynomial, in: [x], out: [z]}\n"
         "  - {name: l, type: rate_limiter, in: [x], out: [w], real: {rising: +.inf, falling: -.Inf}}\n";
  const auto r = generate({"--stdout", (dir.path() / "m.yaml").string()});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  // The module writes infinity as the macro INFINITY, which needs this header to compile.
  EXPECT_NE(r.out.find("#include <math.h>"), std::string::npos);
  // Only time is given in the diagram; the 0.0 and the 1.0 are defaults filled in after it.
  EXPECT_NE(r.out.find("realPar_0[] = {INFINITY, 0.0, 1.0};"), std::string::npos) << r.out;
  // Neither the gain nor the polynomial names a parameter, yet each array holds one entry: an
  // omitted list becomes the default 1.0 and not an empty array.
  EXPECT_NE(r.out.find("realPar_1[] = {1.0};"), std::string::npos);
  EXPECT_NE(r.out.find("realPar_2[] = {1.0};"), std::string::npos);
  // The expected text stops before the closing brace, so entries that follow the two limits are
  // not checked here.
  EXPECT_NE(r.out.find("realPar_3[] = {INFINITY, -INFINITY"), std::string::npos);
}

// Expressions are evaluated in double precision in the order written: the
// same C++ expression, computed at run time with the same libm, is the
// reference (volatile: the compiler's own folding may round otherwise).
double at_run_time(double v) {
  // The read from a volatile variable cannot be replaced by a value known at compile time, so
  // expressions over the result are computed when the test runs.
  volatile double x = v;
  return x;
}
TEST(ModuleText, ExpressionsOverTheDiagramsParameters) {
  // w is formed as (2 * pi) * 50, the grouping the diagram's 2*pi*50 has too. Another grouping
  // could round to a neighbouring double and fail the exact comparison below.
  const double J = at_run_time(0.01), B = at_run_time(1.0e-3), Umax = at_run_time(24),
               pi = at_run_time(3.141592653589793), w = 2 * pi * 50;
  // The cases fix precedence and grouping. Powers group from the right: 2^3^2 is 2^9 = 512, where
  // grouping from the left would give 64. A power binds tighter than a sign before it, so -2^2 is
  // -4, while a sign may open an exponent, so 2^-1 is 0.5. Differences and quotients group from
  // the left, as in C++.
  const std::vector<std::pair<std::string, double>> cases = {
      {"-B/J", -B / J},
      {"0.9*Umax", 0.9 * Umax},
      {"B - J - 0.3", (B - J) - 0.3},
      {"1/3*3", (1 / at_run_time(3)) * 3},
      {"2^3^2", 512},
      {"-2^2", -4},
      {"2^-1", 0.5},
      {"2 * -3", -6},
      {"-(-5)", 5},
      {"(Umax + 1) / (J * 4)", (Umax + 1) / (J * 4)},
      {"sqrt(2) * exp(1) / log(10)", std::sqrt(at_run_time(2)) * std::exp(at_run_time(1)) / std::log(at_run_time(10))},
      {"sin(w * 1.0e-3) + cos(pi / 3)", std::sin(w * 1.0e-3) + std::cos(pi / 3)},
      {"w", w},
      {"1.5e-3*Umax", 1.5e-3 * Umax},
  };
  // pi is used without being listed, so the generator has to know it by itself. The sampling
  // period is an expression as well, and w uses no name defined later, which would be refused.
  std::string diagram =
      "model: m\nparameters:\n  J: 0.01\n  B: 1.0e-3\n  Umax: 24\n  w: 2*pi*50\n  Fs: 4000\n"
      "tsamp: 1/Fs\nblocks:\n";
  // Every case becomes a constant with a signal of its own. Nothing connects them, so they keep
  // the order of the file and case i ends up in realPar_i.
  for (std::size_t i = 0; i < cases.size(); ++i)
    diagram += "  - {name: c" + std::to_string(i) + ", type: constant, out: [s" + std::to_string(i) +
               "], real: [" + cases[i].first + "]}\n";
  // An integer parameter takes an expression if the result is whole: 24/8 - 1 = 2.
  diagram += "  - {name: sh, type: shift_left_function, in: [s0], out: [y], int: {n: Umax/8 - 1}}\n";
  orvel_test::TempWorkingDir dir;
  std::ofstream(dir.path() / "m.yaml") << diagram;
  const auto r = generate({"--stdout", (dir.path() / "m.yaml").string()});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string key = "realPar_" + std::to_string(i) + "[] = {";
    const std::size_t at = r.out.find(key);
    ASSERT_NE(at, std::string::npos) << key;
    // strtod stops at the brace or comma behind the number. The comparison is exact on purpose: a
    // module that printed too few digits, or grouped the operations differently, would be off in
    // the last bits.
    EXPECT_EQ(std::strtod(r.out.c_str() + at + key.size(), nullptr), cases[i].second)
        << cases[i].first;
  }
  // The shift block follows the constants, so its index is the number of cases.
  EXPECT_NE(r.out.find("intPar_" + std::to_string(cases.size()) + "[] = {2}"), std::string::npos);
  // 1/4000 s, the sampling period, as the module returns it.
  EXPECT_NE(r.out.find("return 0.00025;"), std::string::npos);
}

// A first-order sensor used as a subsystem, for the cases below.
const char* const kSensor =
    "description: first-order sensor\n"
    "inputs: [x]\n"
    "outputs: [y]\n"
    "parameters: {tau: 0.01, gain: 1, twice: 2*gain}\n"
    "blocks:\n"
    "  - {name: scale, type: gain, in: [x], out: [g], real: {K: [twice]}}\n"
    "  - {name: lag, type: first_order_filter, in: [g], out: [y], real: {tau: tau}}\n";

// Instances are flattened into one table: hierarchical names, the ports
// renamed to the parent's signals, defaults overridden per instance (the
// override evaluated where the instance is written, the defaults after it).
TEST(Subsystems, FlattenedWithHierarchicalNamesAndOverrides) {
  orvel_test::TempWorkingDir dir;
  // The parent refers to lib/sensor.yaml, a path that starts beside m.yaml, so the subsystem is
  // put in a directory of that name there.
  fs::create_directories(dir.path() / "lib");
  std::ofstream(dir.path() / "lib" / "sensor.yaml") << kSensor;
  // s2 reads m1, the output of s1, so the two instances form a chain. s1 keeps the defaults; s2
  // overrides gain with an expression over the parent's k, a name the sensor itself does not have.
  std::ofstream(dir.path() / "m.yaml")
      << "model: m\nparameters: {k: 3}\ntsamp: 0.01\nblocks:\n"
         "  - {name: c, type: constant, out: [u], real: [2]}\n"
         "  - {name: s1, type: subsystem, file: lib/sensor.yaml, in: [u], out: [m1]}\n"
         "  - {name: s2, type: subsystem, file: lib/sensor.yaml, in: [m1], out: [m2],"
         " parameters: {gain: k*2, tau: 0}}\n"
         "  - {name: rec, type: toNull, in: [m1, m2]}\n";
  const auto r = generate({"--stdout", (dir.path() / "m.yaml").string()});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  // Each instance is replaced in its place by its own blocks, with the instance name and a dot in
  // front. The index of the arrays checked below follows from this list: 1 and 2 belong to s1, 3
  // and 4 to s2.
  EXPECT_EQ(table_order(r.out),
            (std::vector<std::string>{"c", "s1.scale", "s1.lag", "s2.scale", "s2.lag", "rec"}));
  EXPECT_NE(r.out.find("realPar_1[] = {2.0};"), std::string::npos);   // twice = 2 * 1
  // The filter's tau comes from the subsystem's default 0.01; the second entry is the block's own
  // default.
  EXPECT_NE(r.out.find("realPar_2[] = {0.01, 0.0};"), std::string::npos);
  EXPECT_NE(r.out.find("realPar_3[] = {12.0};"), std::string::npos);  // twice = 2 * (3 * 2)
  // tau overridden with 0 reaches s2 alone; the 0.01 of s1 above shows that instances do not share
  // their values.
  EXPECT_NE(r.out.find("realPar_4[] = {0.0, 0.0};"), std::string::npos);
  // A signal inside an instance is prefixed, so the two g do not clash. Signals at the ports
  // appear once, under the parent's names u, m1 and m2.
  for (const char* signal : {"{\"u\", &Node_", "{\"s1.g\", &Node_", "{\"m1\", &Node_",
                             "{\"s2.g\", &Node_", "{\"m2\", &Node_"})
    EXPECT_NE(r.out.find(signal), std::string::npos) << signal;
  EXPECT_EQ(r.out.find("s1.y"), std::string::npos);  // the output port carries the parent's name
}

struct SubsystemCase {
  const char* what;
  // Each text is written out whole, so line numbers in a message count from the start of the file
  // it names and not from the flattened model.
  std::string parent, sub;  // m.yaml and sensor.yaml
  // file is the one of the two the message must point into: the parent for a mistake in how the
  // instance is written, the sensor for a mistake inside it.
  std::string file, message;
};

class SubsystemErrors : public ::testing::TestWithParam<SubsystemCase> {};

// The expected text joins the path of the named file with the message, so a right message
// attributed to the wrong file fails too.
TEST_P(SubsystemErrors, PointIntoTheRightFileWithTheInstancePath) {
  const SubsystemCase& c = GetParam();
  orvel_test::TempWorkingDir dir;
  // Both files are written in every case, also where the parent names a different file; the
  // subsystem's text then plays no part.
  std::ofstream(dir.path() / "sensor.yaml") << c.sub;
  std::ofstream(dir.path() / "m.yaml") << c.parent;
  const auto r = generate({"--stdout", (dir.path() / "m.yaml").string()});
  EXPECT_EQ(r.exit_status, 1) << c.what;
  const std::string expected = (dir.path() / c.file).string() + ":" + c.message;
  EXPECT_NE(r.err.find(expected), std::string::npos)
      << c.what << "\nexpected: " << expected << "\ngot: " << r.err;
}

const std::string kParentHead = "model: m\ntsamp: 0.01\nblocks:\n  - {name: c, type: constant, out: [u]}\n";
// In the first case the position 4:68 is the value of lower in sensor.yaml, while the block is
// called s.lim, so a reader learns both where the text is and which instance failed. The file that
// includes itself has to be caught by name while instances are being expanded, since the expansion
// would otherwise have no end.
INSTANTIATE_TEST_SUITE_P(
    Cases, SubsystemErrors,
    ::testing::Values(
        SubsystemCase{"a mistake inside the subsystem's file",
                      kParentHead + "  - {name: s, type: subsystem, file: sensor.yaml, in: [u], out: [y]}\n",
                      "inputs: [x]\noutputs: [y]\nblocks:\n  - {name: lim, type: saturation, in: [x], out: [y], real: {lower: 1, upper: 0}}\n",
                      "sensor.yaml", "4:68: block 's.lim' refuses its parameters: saturation: parameter lower"},
        SubsystemCase{"an unknown name inside, with the instance path",
                      kParentHead + "  - {name: s, type: subsystem, file: sensor.yaml, in: [u], out: [y]}\n",
                      "inputs: [x]\noutputs: [y]\nblocks:\n  - {name: lag, type: first_order_filtr, in: [x], out: [y]}\n",
                      "sensor.yaml", "4:23: in instance 's': unknown block type 'first_order_filtr'"},
        SubsystemCase{"an override of a parameter the subsystem does not have",
                      kParentHead + "  - {name: s, type: subsystem, file: sensor.yaml, in: [u], out: [y], parameters: {tua: 1}}\n",
                      kSensor, "m.yaml", "5:83: subsystem 's' (sensor.yaml) has no parameter 'tua'"},
        SubsystemCase{"too many inputs for the subsystem's ports",
                      kParentHead + "  - {name: s, type: subsystem, file: sensor.yaml, in: [u, u], out: [y]}\n",
                      kSensor, "m.yaml", "5:55: subsystem 's' has 1 inputs (sensor.yaml), the diagram gives 2"},
        SubsystemCase{"an output no block inside drives",
                      kParentHead + "  - {name: s, type: subsystem, file: sensor.yaml, in: [u], out: [y]}\n",
                      "inputs: [x]\noutputs: [z]\nblocks:\n  - {name: lag, type: first_order_filter, in: [x], out: [y]}\n",
                      "sensor.yaml", "2:10: in instance 's': output 'z' is driven by no block of the subsystem"},
        SubsystemCase{"a subsystem that contains itself",
                      kParentHead + "  - {name: s, type: subsystem, file: sensor.yaml, in: [u], out: [y]}\n",
                      "inputs: [x]\noutputs: [y]\nblocks:\n  - {name: again, type: subsystem, file: sensor.yaml, in: [x], out: [y]}\n",
                      "sensor.yaml", "4:42: in instance 's': subsystem 's.again': sensor.yaml includes itself"},
        SubsystemCase{"a missing file",
                      kParentHead + "  - {name: s, type: subsystem, file: nowhere.yaml, in: [u], out: [y]}\n",
                      kSensor, "m.yaml", "5:38: subsystem 's': cannot read"},
        SubsystemCase{"a device in place of a file",
                      kParentHead + "  - {name: s, type: subsystem, file: /dev/zero, in: [u], out: [y]}\n",
                      kSensor, "m.yaml", "5:38: subsystem 's': cannot read /dev/zero (not a regular file)"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Hostile expressions: nesting that would exhaust the stack, a power tower,
// a huge literal, stray bytes; each is refused with a reason, none crashes.
TEST(ModuleText, HostileExpressionsAreRefusedWithAReason) {
  // The first two nest in different ways: brackets directly, the tower because powers group from
  // the right, so each ^2 opens another level. Both must stop at the limit of 200 instead of using
  // the stack for 100000 levels. 1e999*0 is refused for its literal, before the product counts.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {std::string(100000, '(') + "1" + std::string(100000, ')'), "nests deeper than 200 levels"},
      {[] {
         // Builds 2^2^2 and so on with 100000 exponents; as text it is only about 200 kB.
         std::string s = "2";
         for (int i = 0; i < 100000; ++i) s += "^2";
         return s;
       }(),
       "nests deeper than 200 levels"},
      {"1e999*0", "'1e999' is beyond the range of a double"},
      {"sqrt(-1)", "the expression gives NaN"},
      {"2 * (3", "missing ')'"},
      {"sin 3", "sin needs its argument in parentheses"},
      {"3 $ 4", "unexpected '$ 4'"},
      {"1 +", "an operand is missing"},
  };
  for (const auto& [expression, reason] : cases) {
    orvel_test::TempWorkingDir dir;
    std::ofstream(dir.path() / "m.yaml")
        << "model: m\ntsamp: 0.01\nblocks:\n  - {name: c, type: constant, out: [x], real: ['"
        << expression << "']}\n";
    // Quoted, a text is not a number: the same expression as a plain scalar.
    std::string text = read_file(dir.path() / "m.yaml");
    // The first "['" is the one of the real list, because the list before it reads [x]. The
    // closing pair is looked up from the end, so nothing inside the expression can be mistaken for
    // it.
    text.replace(text.find("['"), 2, "[");
    text.replace(text.rfind("']"), 2, "]");
    // Opening for output truncates, so the quoted text is replaced entirely.
    std::ofstream(dir.path() / "m.yaml") << text;
    const auto r = generate({"--stdout", (dir.path() / "m.yaml").string()});
    // A crash would not give status 1, so this also tells a refusal from an exhausted stack. The
    // expression is cut to 40 characters because some are 100000 and more long.
    EXPECT_EQ(r.exit_status, 1) << expression.substr(0, 40);
    EXPECT_NE(r.err.find(reason), std::string::npos) << expression.substr(0, 40) << ": " << r.err.substr(0, 300);
  }
}

// Every number reaches the module as text that reads back as the same double
// (sign of zero included), and integers keep their value in any base.
TEST(ModuleText, NumbersReadBackExactly) {
  // Chosen where printing goes wrong easily: 0.30000000000000004 needs 17 significant digits,
  // 5e-324 is the smallest positive double, 123456789012345678 is above 2^53 and has no exact
  // double, and -0.0 equals 0.0 in a comparison.
  const std::vector<std::string> reals = {"0.1",
                                          "-0.0",
                                          "1e16",
                                          "1.0e-5",
                                          "123456789012345678",
                                          "5e-324",
                                          "2.5",
                                          "-3.3e3",
                                          "0.30000000000000004"};
  std::string diagram = "model: m\ntsamp: 0.0002\nblocks:\n";
  for (std::size_t i = 0; i < reals.size(); ++i)
    diagram += "  - {name: c" + std::to_string(i) + ", type: constant, out: [s" +
               std::to_string(i) + "], real: [" + reals[i] + "]}\n";
  // Takes index 9, after the nine constants. The hexadecimal entry 0x6040 is 6 * 4096 + 64 = 24640
  // in the module.
  diagram += "  - {name: sdo, type: can_sdo_send, in: [s0], int: [5, 0x6040, 0, -1, 1]}\n";
  orvel_test::TempWorkingDir dir;
  std::ofstream(dir.path() / "m.yaml") << diagram;
  const auto r = generate({"--stdout", (dir.path() / "m.yaml").string()});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  for (std::size_t i = 0; i < reals.size(); ++i) {
    const std::string key = "static double realPar_" + std::to_string(i) + "[] = {";
    const std::size_t at = r.out.find(key);
    ASSERT_NE(at, std::string::npos) << key;
    // The text between the opening brace and the next closing one. The length is counted from at,
    // so the key's own length is taken off again.
    const std::string text = r.out.substr(at + key.size(), r.out.find('}', at) - at - key.size());
    const double written = std::strtod(text.c_str(), nullptr);
    // The diagram's text goes through the same strtod as the module's, so a number without an
    // exact double is rounded alike on both sides.
    const double wanted = std::strtod(reals[i].c_str(), nullptr);
    // Comparing the bytes tells -0.0 from 0.0, which == treats as equal.
    EXPECT_EQ(std::memcmp(&written, &wanted, sizeof written), 0)
        << reals[i] << " written as " << text;
  }
  EXPECT_NE(r.out.find("static int intPar_9[] = {5, 24640, 0, -1, 1};"), std::string::npos);
}

// A block is computed by its law only in the shapes its law covers and with
// the parameters its dispatcher would accept; anything else keeps the
// dispatcher call, whose init says what is wrong. --dispatch keeps every one.
struct LawCase {
  const char* what;
  // The block follows the sources a and b, so it has index 2 in the table and its parameters are
  // in realPar_2.
  std::string block;   // one diagram line, reading signals a and b
  // In the expected texts a is Node_1, b is Node_2 and the output y is Node_3.
  std::string by_law;  // in the period when the law is called, "" for the dispatcher
};

TEST(ModuleText, LawsWhereTheyApplyDispatchersElsewhere) {
  const std::vector<LawCase> cases = {
      {"a scalar gain", "{name: g, type: mxmult, in: [a], out: [y], real: {Gains: [2]}}",
       "Node_3 = orvel_law_gain(realPar_2[0], Node_1);"},
      {"a matrix gain", "{name: g, type: mxmult, in: [a, b], out: [y], real: {Gains: [[1, 2]]}}", ""},
      {"signs from the text", "{name: s, type: sum, in: [a, b], out: [y], str: \"-+\"}",
       "double y = orvel_law_sum_first(-1.0, Node_1);"},
      {"a sign list too long", "{name: s, type: sum, in: [a, b], out: [y], str: \"-+-\"}", ""},
      {"a sign list of other characters",
       "{name: s, type: sum, in: [a, b], out: [y], str: \"*/ ); exit(1); /*\"}", ""},
      {"a matrix gain of the math family",
       "{name: g, type: gain, in: [a, b], out: [y], real: {K: [[1, 2]]}, int: {rows: 1, cols: 2}}", ""},
      {"a zero divisor kept", "{name: d, type: Div, in: [a, b], out: [y]}",
       "orvel_law_div(Node_1, Node_2, &Node_3);"},
      {"a recorder", "{name: r, type: toFile, in: [a, b], str: rec}", ""},
  };
  orvel_test::TempWorkingDir dir;
  for (const LawCase& c : cases) {
    // The same file is truncated and rewritten for each case; both runs below read it.
    std::ofstream(dir.path() / "m.yaml")
        << "model: m\ntsamp: 0.01\nblocks:\n  - {name: a, type: step, out: [a]}\n"
           "  - {name: b, type: step, out: [b]}\n  - "
        << c.block << "\n";
    // Each diagram is generated twice, so the plain run shows whether a law is chosen and the
    // second that --dispatch suppresses it.
    for (const bool dispatch : {false, true}) {
      std::vector<std::string> args = {"--stdout", (dir.path() / "m.yaml").string()};
      if (dispatch) args.insert(args.begin(), "--dispatch");
      const auto r = generate(args);
      if (r.exit_status != 0) {  // refused outright: as safe as a dispatcher
        EXPECT_TRUE(c.by_law.empty()) << c.what << ": " << r.err;
        // A refused diagram has no module to search, so the checks below are passed over; this is
        // accepted only for cases that expect no law.
        continue;
      }
      const std::size_t isr = r.out.find("_isr(double t)");
      // Cuts out the function computed every period, up to the first closing brace at the start of
      // a line. Dispatcher calls elsewhere in the module, such as those for init, must not count.
      const std::string period = r.out.substr(isr, r.out.find("\n}\n", isr) - isr);
      // The type is the text from behind "type: " to the next comma. For "{name: g, type: mxmult,
      // in: ..." the key is at 10 and the comma at 22, so 22 - 10 - 6 = 6 characters give mxmult.
      const std::string type = c.block.substr(c.block.find("type: ") + 6,
                                              c.block.find(',', c.block.find("type: ")) -
                                                  c.block.find("type: ") - 6);
      const std::string call = type + "(FLAG_OUTPUT, &block_m[2]);";
      // Exactly one of the two forms may appear: the dispatcher call and no law, or the law and no
      // dispatcher call. With both, the block would be computed twice in a period.
      if (dispatch || c.by_law.empty()) {
        EXPECT_NE(period.find(call), std::string::npos) << c.what << (dispatch ? " (--dispatch)" : "");
        EXPECT_EQ(period.find("orvel_law_"), std::string::npos) << c.what;
      } else {
        EXPECT_NE(period.find(c.by_law), std::string::npos) << c.what << "\n" << period;
        EXPECT_EQ(period.find(call), std::string::npos) << c.what;
      }
      // The header is included exactly when a law is used. The two step sources are in every
      // diagram, so this also requires that they use none.
      EXPECT_EQ(r.out.find("#include \"orvel_laws.h\"") != std::string::npos,
                !dispatch && !c.by_law.empty())
          << c.what;
      // Holds in both modes: the sign text must not appear in the function that runs.
      EXPECT_EQ(period.find("exit(1)"), std::string::npos) << c.what;
    }
  }
}

// The committed modules of the shipped models are the generator's output.
TEST(ShippedModels, RegenerateToTheCommittedModules) {
  for (const char* model : {"pmsm_target", "pmsm_sim_boucle_courant"}) {
    // The diagram and its committed module lie in the same directory, named after the model.
    const fs::path dir = fs::path(ORVEL_SOURCE_DIR) / (std::string(model) + "_gen");
    const auto r = generate({"--stdout", (dir / (std::string(model) + ".yaml")).string()});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    // Compared byte for byte, comments and spacing included, so any change to the generator's text
    // calls for regenerating the modules too.
    EXPECT_EQ(r.out, read_file(dir / (std::string(model) + ".c")))
        << model << ": regenerate with cmake --build build --target shipped_modules";
  }
}

// Three kinds of entry in the table: live (the monitor may write it), set
// at start only (-P sets it, the monitor refuses it: a real marked
// `live: false`, an integer not marked live), and fixed (never set).
TEST(ModelTable, RealsReadAtInitOnlyAreNotLive) {
  orvel_test::TempWorkingDir dir;
  // No parameter of the controller is given; the checks concern only the flags in the table, which
  // do not depend on values here.
  std::ofstream(dir.path() / "m.yaml")
      << "model: m\ntsamp: 0.01\nblocks:\n  - {name: c, type: constant, out: [e]}\n"
         "  - {name: p, type: pid_controller, in: [e], out: [y]}\n";
  const auto r = generate({"--stdout", (dir.path() / "m.yaml").string()});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  // Kb and I0 are neighbours in the same real array and differ in their flag: ORVEL_PARAM_LIVE
  // against 0, which stands for set at start only.
  EXPECT_NE(r.out.find("{\"Kb\", 0, 1, ORVEL_PARAM_LIVE}, {\"I0\", 0, 1, 0}"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("{\"anti_windup\", 0, 1, 0}"), std::string::npos) << r.out;
  // The same catalogue entry is read a second time through the reference pages, so module and
  // documentation are held to one answer: the live flag appears as "live" and the 0 as "at start".
  const auto ref = generate({"--reference", dir.path().string()});
  ASSERT_EQ(ref.exit_status, 0) << ref.err;
  const std::string page = read_file(dir.path() / "discrete.md");
  EXPECT_NE(page.find("| `Kb` | 1 | 1/s | 1 | live |"), std::string::npos) << page;
  EXPECT_NE(page.find("| `I0` | 1 |  | 0 | at start |"), std::string::npos) << page;
}

// docs/blocks is what the catalogue generates, file for file.
TEST(BlockReference, CommittedPagesAreWhatTheCatalogueGenerates) {
  orvel_test::TempWorkingDir dir;
  const auto r = generate({"--reference", dir.path().string()});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  const fs::path committed = fs::path(ORVEL_SOURCE_DIR) / "docs" / "blocks";
  // Sets, because a directory is listed in no particular order.
  std::set<std::string> generated_names, committed_names;
  for (const auto& e : fs::directory_iterator(dir.path()))
    generated_names.insert(e.path().filename());
  for (const auto& e : fs::directory_iterator(committed))
    committed_names.insert(e.path().filename());
  // Names are compared before contents, which finds a page whose family has left the catalogue;
  // the loop below goes through the generated names only and would pass over it.
  EXPECT_EQ(generated_names, committed_names)
      << "regenerate with: cmake --build build --target block_reference";
  for (const std::string& name : generated_names)
    EXPECT_EQ(read_file(dir.path() / name), read_file(committed / name))
        << name << " differs; regenerate with: cmake --build build --target block_reference";
  // Two empty directories would satisfy every comparison above, so a minimum number of pages is
  // required.
  EXPECT_GT(generated_names.size(), 10u);  // an index and a page per family
}

}  // namespace
