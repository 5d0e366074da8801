// A module computes most blocks by their laws on its signal variables; with
// --dispatch it calls every block's dispatcher. Both must give the same
// results bit for bit: the same recordings byte for byte, the same signals.
// The chain of 601 blocks is longer than one part of a phase, and its
// signals are checked against their closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "model_table.h"
#include "subprocess.hpp"
#include "temp_working_dir.hpp"

extern "C" {
extern const orvel_model_table chain601_table, chain601_dispatch_table;
void chain601_init(void);
void chain601_isr(double t);
void chain601_end(void);
void chain601_dispatch_init(void);
void chain601_dispatch_isr(double t);
void chain601_dispatch_end(void);
}

namespace {

struct Recorded {
  std::string program;
  std::vector<std::string> files;
};

std::vector<std::string> run_and_read(const Recorded& r, double final_time) {
  orvel_test::TempWorkingDir dir;
  const auto result = orvel_test::run_program({r.program, "-f", std::to_string(final_time)});
  EXPECT_EQ(result.exit_status, 0) << r.program << ": " << result.err;
  std::vector<std::string> texts;
  for (const auto& f : r.files) texts.push_back(orvel_test::read_file(dir.path() / f));
  return texts;
}

std::size_t lines(const std::string& text) {
  std::size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

struct PathCase {
  const char* name;
  Recorded laws, dispatch;
  double final_time;
  std::size_t rows;  // periods recorded, header aside
};

class LawPaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(LawPaths, RecordTheSameBytes) {
  const PathCase& c = GetParam();
  const auto by_laws = run_and_read(c.laws, c.final_time);
  const auto by_dispatch = run_and_read(c.dispatch, c.final_time);
  ASSERT_EQ(by_laws.size(), by_dispatch.size());
  for (std::size_t k = 0; k < by_laws.size(); ++k) {
    EXPECT_EQ(lines(by_laws[k]), c.rows + 1) << c.laws.files[k];
    EXPECT_TRUE(by_laws[k] == by_dispatch[k]) << c.laws.files[k] << " differs between the paths";
  }
}

const std::vector<std::string> kLawsFiles = {"gen_laws_1.csv", "gen_laws_2.csv", "gen_laws_3.csv",
                                             "gen_laws_4.csv", "gen_laws_5.csv"};
const std::vector<std::string> kSimFiles = {"plot1.csv", "plot2.csv", "plot3.csv"};
const std::vector<std::string> kFeedbackFiles = {"gen_feedback_laws.csv"};

INSTANTIATE_TEST_SUITE_P(
    Programs, LawPaths,
    ::testing::Values(PathCase{"laws", {GEN_LAWS, kLawsFiles}, {GEN_LAWS_DISPATCH, kLawsFiles}, 2, 2001},
                      PathCase{"feedback", {GEN_FEEDBACK, kFeedbackFiles},
                               {GEN_FEEDBACK_DISPATCH, kFeedbackFiles}, 0.01, 10},
                      PathCase{"simulation", {SIM, kSimFiles}, {SIM_DISPATCH, kSimFiles}, 0.5, 2501}),
    [](const auto& info) { return std::string(info.param.name); });

// The recorded values are not all alike: the diagram's signals move, the
// zero divisor holds, the regulator saturates.
TEST(LawPaths, TheLawsDiagramExercisesItsBlocks) {
  const auto texts = run_and_read({GEN_LAWS, kLawsFiles}, 0.1);
  ASSERT_EQ(texts.size(), 5u);
  for (const auto& t : texts) EXPECT_EQ(lines(t), 101u);
  EXPECT_NE(texts[2].find(",0.5\n"), std::string::npos) << "the regulator never reached its limit";
  EXPECT_NE(texts[2].find(",-0.5\n"), std::string::npos) << "the regulator never reached its limit";
}

// By hand, pass by pass (the init pass computes once before the periods):
// the product restarts from 1 and reads itself, 1.5 * 1.5 * 1.5 = 3.375
// (inputs read before the output is written would give 0); the sum runs on
// from its last value; lane 1 reads the sum, lanes 2 and 3 the lanes just
// written.
TEST(LawPaths, OutputsReadByTheirOwnBlockAsTheDispatcherReadsThem) {
  const auto texts = run_and_read({GEN_FEEDBACK, kFeedbackFiles}, 0.005);
  std::istringstream rows(texts.at(0));
  std::string line;
  std::getline(rows, line);
  EXPECT_EQ(line, "time,u1,u2,u3,u4,u5");
  double total = 0;
  for (int pass = 0; pass < 6; ++pass) {  // the init pass, then five periods
    total = total - 1.5;
    if (pass == 0) continue;
    ASSERT_TRUE(std::getline(rows, line));
    std::vector<double> v;
    std::istringstream fields(line);
    for (std::string f; std::getline(fields, f, ',');) v.push_back(std::stod(f));
    ASSERT_EQ(v.size(), 6u) << line;
    const double x1 = 1.5 * total, x2 = x1 * 1.5;
    EXPECT_EQ(v[1], 3.375) << line;
    EXPECT_EQ(v[2], total) << line;
    EXPECT_EQ(v[3], x1) << line;
    EXPECT_EQ(v[4], x2) << line;
    EXPECT_EQ(v[5], x2 * x1) << line;
  }
}

// x -> 0.5 x + 1 per gain and sum, 300 pairs per period from the chain's last
// signal of the previous period (set to 0 first): after j pairs of the first
// period, 2 - 2^(1-j) (exact in doubles until it rounds to 2).
double after_pairs(int j) { return 2 - std::ldexp(1.0, 1 - j); }

void expect_chain(const orvel_model_table& t, int period) {
  ASSERT_EQ(t.nsignals, 601);
  EXPECT_EQ(*t.signals[0].address, 1.0);
  for (int k = 1; k <= 600; ++k) {
    const int pairs = (k + 1) / 2;  // the pair signal k belongs to
    const double sum_before = period == 1 ? after_pairs(pairs - 1) : 2.0;
    const double expected = k % 2 == 1 ? 0.5 * sum_before : (period == 1 ? after_pairs(pairs) : 2.0);
    ASSERT_EQ(*t.signals[k].address, expected) << t.model << " signal s" << k << " period " << period;
  }
}

TEST(LawPaths, AChainInPartsFollowsItsClosedFormBothWays) {
  chain601_init();  // the init pass computes the chain once, as a period does
  chain601_dispatch_init();
  *chain601_table.signals[600].address = 0;  // the first period starts from 0
  *chain601_dispatch_table.signals[600].address = 0;
  for (int period = 1; period <= 2; ++period) {
    chain601_isr(0);
    chain601_dispatch_isr(0);
    expect_chain(chain601_table, period);
    expect_chain(chain601_dispatch_table, period);
  }
  chain601_end();
  chain601_dispatch_end();
}

// The laws read the parameters from the blocks' arrays at every call: a value
// written there (as -P does before init and the monitor between periods)
// takes effect in the next period, on both paths alike.
TEST(LawPaths, ParametersWrittenIntoTheArraysTakeEffect) {
  for (const orvel_model_table* t : {&chain601_table, &chain601_dispatch_table}) {
    const bool laws = t == &chain601_table;
    (laws ? chain601_init : chain601_dispatch_init)();
    ASSERT_STREQ(t->blocks[1].type, "mxmult");
    t->blocks[1].real_values[0] = 0.25;  // the first gain
    t->blocks[0].real_values[0] = 3.0;   // the constant
    *t->signals[600].address = 8;
    (laws ? chain601_isr : chain601_dispatch_isr)(0);
    EXPECT_EQ(*t->signals[0].address, 3.0) << t->model;
    EXPECT_EQ(*t->signals[1].address, 2.0) << t->model;          // 0.25 * 8
    EXPECT_EQ(*t->signals[2].address, 5.0) << t->model;          // + 3
    EXPECT_EQ(*t->signals[3].address, 2.5) << t->model;          // the next gain is 0.5
    (laws ? chain601_end : chain601_dispatch_end)();
    t->blocks[1].real_values[0] = 0.5;
    t->blocks[0].real_values[0] = 1.0;
  }
}

}  // namespace
