// Parameters at start (-P) and the model listing (-L), on a model program
// whose module has a model table, and on one whose module has none.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "subprocess.hpp"
#include "temp_working_dir.hpp"

namespace {

using orvel_test::ProgramResult;
using orvel_test::RunOptions;
using orvel_test::run_program;

// Puts the program in front of its own copy of the arguments, so the caller's list is unchanged.
// The child runs in the test's current directory, so relative names such as "sum.csv" mean the
// same file to both.
ProgramResult run(const char* program, std::vector<std::string> args) {
  args.insert(args.begin(), program);
  RunOptions o;
  o.working_dir = std::filesystem::current_path().string();
  return run_program(args, o);
}

// A file that cannot be opened gives an empty string, so a missing recording fails the comparison
// instead of stopping the test.
std::string file_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The recording of a + b over three 1 ms periods, as the time column shows it.
std::string sum_recording(const std::string& value) {
  // The rows stand for -f 0.003 at a period of 0.001 s: times 0, 0.001 and 0.002, with the end
  // time itself not recorded.
  return "time,u1\n0," + value + "\n0.001," + value + "\n0.002," + value + "\n";
}

// The directory member is built anew for each test, so a recording left by one test cannot satisfy
// or upset another.
class ParameterRun : public ::testing::Test {
 protected:
  orvel_test::TempWorkingDir dir;
};

TEST_F(ParameterRun, WithoutOptionsTheDiagramValuesHold) {
  auto r = run(PARAM_MODEL_PATH, {"-f", "0.003"});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(file_text("sum.csv"), sum_recording("1.25"));  // 1 + 0.25
}

struct SetCase {
  std::vector<std::string> options;
  std::string recorded;  // a + b, computed by hand
};
class ParameterForms : public ::testing::TestWithParam<SetCase> {
 protected:
  orvel_test::TempWorkingDir dir;
};

// Every case gets params.yaml, but it counts only where an option names it. The first recorded row
// must already hold the new sum, so a value applied after the first period would fail.
TEST_P(ParameterForms, ChangeTheRecordingFromTheFirstPeriod) {
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // program is started.
  std::ofstream("params.yaml") << "# gains for this run\na.Value: 3\nb.real[0]: -0.5\n";
  std::vector<std::string> args = {"-f", "0.003"};
  for (const auto& o : GetParam().options) args.push_back(o);
  auto r = run(PARAM_MODEL_PATH, args);
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(file_text("sum.csv"), sum_recording(GetParam().recorded));
}
// Options apply from left to right, files included: params.yaml sets a = 3 and b = -0.5, then
// b.Value=1 replaces b, giving 3 + 1 = 4. The pid case still records 1.25 because the regulator
// reads the sum and does not feed it; it checks that an array entry and an integer parameter are
// accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParameterForms,
    ::testing::Values(SetCase{{"-P", "a.Value=2"}, "2.25"},
                      SetCase{{"-P", "a.real[0]=-1"}, "-0.75"},
                      SetCase{{"-P", "a.Value=2", "-P", "b.Value=0.5"}, "2.5"},
                      SetCase{{"-P", "a.Value=2", "-P", "a.Value=4"}, "4.25"},  // the last wins
                      SetCase{{"-P", "params.yaml"}, "2.5"},                    // 3 - 0.5
                      SetCase{{"-P", "params.yaml", "-P", "b.Value=1"}, "4"},
                      SetCase{{"-P", "pid.Kp=2", "-P", "pid.limits[1]=1", "-P", "pid.N=3"}, "1.25"}));

struct RefusalCase {
  std::string argument;
  std::string message;  // the whole of standard error
};
class ParameterRefusals : public ::testing::TestWithParam<RefusalCase> {
 protected:
  orvel_test::TempWorkingDir dir;
};

TEST_P(ParameterRefusals, EndWithStatusOneBeforeAnyBlockRuns) {
  std::ofstream("bad.yaml") << "a.Value: 1\nb.Valu: 2\n";
  std::ofstream("broken.yaml") << "a.Value: [1\n";
  auto r = run(PARAM_MODEL_PATH, {"-f", "0.003", "-P", GetParam().argument});
  EXPECT_EQ(r.exit_status, 1);
  // The program repeats the option and its argument before the message, so the table holds only
  // the part after that prefix. Comparing the full text also rules out extra output on standard
  // error.
  EXPECT_EQ(r.err, "-P " + GetParam().argument + ": " + GetParam().message + "\n");
  EXPECT_FALSE(std::filesystem::exists("sum.csv"));  // the recorder's init never ran
}
// Besides unknown names, the cases probe the edges: 4294967296 is 2^32, which would turn into 0 if
// cut to 32 bits; pid.limits[2] is one past the last entry; and pid.real[6] is integral_sum, which
// stays fixed even when addressed by index. In "bad.yaml:2:1" the numbers are the line and column
// of the offending key.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParameterRefusals,
    ::testing::Values(
        RefusalCase{"c.Value=1", "the model has no block \"c\""},
        RefusalCase{"a.Gain=1",
                    "block \"a\" (constant) has no parameter \"Gain\" (names: Value)"},
        RefusalCase{"a.Value=one", "a.Value is a real parameter; \"one\" is not a finite number"},
        RefusalCase{"a.Value=inf", "a.Value is a real parameter; \"inf\" is not a finite number"},
        RefusalCase{"a.Value=", "a.Value has no value"},
        RefusalCase{"pid.N=2.5",
                    "pid.N is an integer parameter; \"2.5\" is not an integer in the range of int"},
        RefusalCase{"pid.N=4294967296",
                    "pid.N is an integer parameter; \"4294967296\" is not an integer in the range "
                    "of int"},
        RefusalCase{"pid.count=0",
                    "pid.count is fixed (a size, a layout index or state the block keeps) and "
                    "cannot be set"},
        RefusalCase{"pid.real[6]=1",
                    "pid.real[6] is fixed (a size, a layout index or state the block keeps) and "
                    "cannot be set"},
        RefusalCase{"pid.limits=1", "pid.limits has 2 entries: name one as pid.limits[i]"},
        RefusalCase{"pid.limits[2]=1", "pid.limits has 2 entries; there is no [2]"},
        RefusalCase{"a.real[1]=1",
                    "block \"a\" (constant) has 1 real parameters; there is no real[1]"},
        RefusalCase{"Value=1", "\"Value\" is not of the form BLOCK.PARAM"},
        RefusalCase{"a.Value", "\"a.Value\" is neither BLOCK.PARAM=VALUE nor a .yaml file"},
        RefusalCase{"bad.yaml", "bad.yaml:2:1: block \"b\" (constant) has no parameter \"Valu\" "
                                "(names: Value)"},
        RefusalCase{"missing.yaml", "cannot read \"missing.yaml\": No such file or directory"}));

TEST_F(ParameterRun, AFileWithAnErrorSetsNothingOfIt) {
  // bad.yaml's first line is valid; the run must not start with it applied.
  std::ofstream("bad.yaml") << "a.Value: 7\nb.Valu: 2\n";
  // With -L, a run that got past the file would print the listing, so empty standard output shows
  // that the refusal came first.
  auto refused = run(PARAM_MODEL_PATH, {"-f", "0.003", "-P", "bad.yaml", "-L"});
  EXPECT_EQ(refused.exit_status, 1);
  EXPECT_EQ(refused.out, "");
}

TEST_F(ParameterRun, ASyntaxErrorInTheFileNamesItsPlace) {
  std::ofstream("broken.yaml") << "a.Value: [1\n";
  auto r = run(PARAM_MODEL_PATH, {"-P", "broken.yaml"});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.err.rfind("-P broken.yaml: broken.yaml:2:1: ", 0), 0u) << r.err;
}

TEST_F(ParameterRun, ListShowsBlocksParametersAndSignalsAfterTheOptions) {
  auto r = run(PARAM_MODEL_PATH, {"-P", "a.Value=2", "-L"});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  // a.Value reads 2 because the -P option is applied before listing, while b keeps its 0.25. The
  // signals are all 0 since no block has written its node yet. Each parameter shows both its name
  // and its index, the two forms that -P accepts.
  EXPECT_EQ(r.out,
            "model param_model: sampling period 0.001 s, 5 blocks, 4 signals\n"
            "block a (constant)\n"
            "  a.Value (real[0]) = 2, live\n"
            "block b (constant)\n"
            "  b.Value (real[0]) = 0.25, live\n"
            "block sum (addition)\n"
            "block pid (pid_FLOAT_function)\n"
            "  pid.Kp (real[0]) = 1, live\n"
            "  pid.Ki (real[1]) = 0, live\n"
            "  pid.Kd (real[2]) = 0, live\n"
            "  pid.limits[0] (real[3]) = -3.3, live\n"
            "  pid.limits[1] (real[4]) = 3.3, live\n"
            "  pid.error_last (real[5]) = 0, fixed\n"
            "  pid.integral_sum (real[6]) = 0, fixed\n"
            "  pid.mem_out (real[7]) = 0, fixed\n"
            "  pid.N (int[0]) = 1\n"
            "  pid.count (int[1]) = 0, fixed\n"
            "block rec (toFile)\n"
            "  rec.str = \"sum\"\n"
            "signal a = 0\nsignal b = 0\nsignal sum = 0\nsignal pid = 0\n");
  EXPECT_FALSE(std::filesystem::exists("sum.csv"));  // listing runs no block
}

// Each option is tried alone, so each must be refused by itself.
TEST_F(ParameterRun, AModuleWithoutATableRefusesBothOptions) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-P", "a.Value=1"}, std::vector<std::string>{"-L"}}) {
    auto r = run(COUNTING_MODEL_PATH, args);
    EXPECT_EQ(r.exit_status, 1);
    // args[0] is still the option here, not the program path, because run() takes its list by
    // value. The expected text therefore begins with "-P" or "-L" alone, without the option's
    // argument.
    EXPECT_EQ(r.err, args[0] + ": this model has no model table (its module was not made by "
                               "orvel-gen)\n");
    EXPECT_EQ(r.out, "");  // the counting block prints on init: nothing ran
  }
}

}  // namespace
