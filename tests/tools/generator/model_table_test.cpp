// The table of a generated module (gen_table.yaml, generated at build time)
// describes the module's own records, arrays and signals, with the
// catalogue's names and flags for every parameter entry.
#include <gtest/gtest.h>

#include <string>

#include "model_table.h"
#include "temp_working_dir.hpp"

extern "C" {
extern const orvel_model_table gen_table_table;
extern python_block block_gen_table[];
void gen_table_init(void);
void gen_table_end(void);
}

namespace {

struct Info {
  std::string name;
  int index, count, flags;
};

void expect_infos(const orvel_param_info* got, const std::vector<Info>& expected,
                  const char* what) {
  ASSERT_NE(got, nullptr) << what;
  for (std::size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(got[k].name, expected[k].name) << what << " entry " << k;
    EXPECT_EQ(got[k].index, expected[k].index) << what << " entry " << k;
    EXPECT_EQ(got[k].count, expected[k].count) << what << " entry " << k;
    EXPECT_EQ(got[k].flags, expected[k].flags) << what << " entry " << k;
  }
}

constexpr int F = ORVEL_PARAM_FIXED, L = ORVEL_PARAM_LIVE;

TEST(ModelTable, DescribesBlocksParametersAndSignals) {
  const orvel_model_table& t = gen_table_table;
  EXPECT_STREQ(t.model, "gen_table");
  EXPECT_EQ(t.tsamp, 0.001);
  ASSERT_EQ(t.nblocks, 4);
  const char* names[] = {"src", "pid", "plant", "rec"};
  const char* types[] = {"squareSignal", "pid_FLOAT_function", "css", "toFile"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(t.blocks[i].name, names[i]);
    EXPECT_STREQ(t.blocks[i].type, types[i]);
    EXPECT_EQ(t.blocks[i].record, &block_gen_table[i]);
  }
  // Parameters by name, defaults filled in: Amp, Period, Width given; Bias, Delay 0.
  const orvel_block_info& src = t.blocks[0];
  ASSERT_EQ(src.real_count, 5);
  const double src_values[] = {1, 10, 5, 0, 0};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(src.real_values[k], src_values[k]);
  EXPECT_EQ(src.int_count, 0);
  EXPECT_EQ(src.ints, nullptr);
  expect_infos(src.real,
               {{"Amp", 0, 1, L},
                {"Period", 0, 1, L},
                {"Width", 0, 1, L},
                {"Bias", 0, 1, L},
                {"Delay", 0, 1, L}},
               "src.real");

  const orvel_block_info& pid = t.blocks[1];
  ASSERT_EQ(pid.real_count, 8);
  ASSERT_EQ(pid.int_count, 2);
  const double pid_values[] = {2, 0, 0, -5, 5, 0, 0, 0};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(pid.real_values[k], pid_values[k]);
  EXPECT_EQ(pid.int_values[0], 3);
  EXPECT_EQ(pid.int_values[1], 0);
  expect_infos(pid.real,
               {{"Kp", 0, 1, L},
                {"Ki", 0, 1, L},
                {"Kd", 0, 1, L},
                {"min", 0, 1, L},
                {"max", 0, 1, L},
                {"error_last", 0, 1, F},
                {"integral_sum", 0, 1, F},
                {"mem_out", 0, 1, F}},
               "pid.real");
  // Integer parameters are live only where the catalogue says so.
  expect_infos(pid.ints, {{"N", 0, 1, 0}, {"cpt", 0, 1, F}}, "pid.ints");

  // Matrices flattened row-major into one array, each entry named by its item.
  const orvel_block_info& plant = t.blocks[2];
  ASSERT_EQ(plant.real_count, 12);
  const double plant_values[] = {0, 0, 1, -2, -3, 0, 1, 1, 0, 0, 0.5, 0};
  for (int k = 0; k < 12; ++k) EXPECT_EQ(plant.real_values[k], plant_values[k]) << k;
  expect_infos(plant.real,
               {{"h", 0, 1, F},
                {"A", 0, 4, L},
                {"A", 1, 4, L},
                {"A", 2, 4, L},
                {"A", 3, 4, L},
                {"B", 0, 2, L},
                {"B", 1, 2, L},
                {"C", 0, 2, L},
                {"C", 1, 2, L},
                {"D", 0, 1, L},
                {"x0", 0, 2, L},
                {"x0", 1, 2, L}},
               "plant.real");
  ASSERT_EQ(plant.int_count, 8);
  EXPECT_EQ(plant.ints[4].flags, F);
  EXPECT_STREQ(plant.ints[7].name, "iX");

  EXPECT_STREQ(t.blocks[3].str, "gen_table_out");
  EXPECT_STREQ(t.blocks[1].str, "");

  ASSERT_EQ(t.nsignals, 3);
  const char* signals[] = {"step", "u", "y"};
  for (int k = 0; k < 3; ++k) EXPECT_STREQ(t.signals[k].name, signals[k]);
}

TEST(ModelTable, ArraysAreTheRecordsOwnOnceInitHasRun) {
  const orvel_model_table& t = gen_table_table;
  // Valid before init: a parameter set here is what the init pass sees.
  t.blocks[1].real_values[0] = 4;
  orvel_test::TempWorkingDir dir;  // the recorder's file goes there
  gen_table_init();
  for (int i = 0; i < t.nblocks; ++i) {
    const python_block& r = *t.blocks[i].record;
    EXPECT_EQ(r.realPar, t.blocks[i].real_count ? t.blocks[i].real_values : nullptr);
    EXPECT_EQ(r.realParNum, t.blocks[i].real_count);
    EXPECT_EQ(r.intPar, t.blocks[i].int_count ? t.blocks[i].int_values : nullptr);
    EXPECT_EQ(r.intParNum, t.blocks[i].int_count);
  }
  EXPECT_EQ(block_gen_table[1].realPar[0], 4);
  // Signals: the variables the records point at, writer and readers alike.
  EXPECT_EQ(block_gen_table[0].y[0], t.signals[0].address);
  EXPECT_EQ(block_gen_table[1].u[0], t.signals[0].address);
  EXPECT_EQ(block_gen_table[1].y[0], t.signals[1].address);
  EXPECT_EQ(block_gen_table[2].u[0], t.signals[1].address);
  EXPECT_EQ(block_gen_table[2].y[0], t.signals[2].address);
  EXPECT_EQ(block_gen_table[3].u[0], t.signals[2].address);
  EXPECT_EQ(*block_gen_table[2].nx, 1);  // continuous state
  gen_table_end();
}

// The records come from a template: whatever a run left in them (a pointer
// moved, a handle kept after end), a second init starts from the diagram's.
TEST(ModelTable, ASecondInitStartsFromTheDiagramsRecords) {
  const orvel_model_table& t = gen_table_table;
  orvel_test::TempWorkingDir dir;
  gen_table_init();
  gen_table_end();
  double stray = 0;
  void* stray_inputs[] = {&stray};
  for (int i = 0; i < t.nblocks; ++i) {
    python_block& r = *t.blocks[i].record;
    r.u = stray_inputs;
    r.nin = 7;
    r.realParNum = 99;
    r.str = nullptr;
    r.ptrPar = nullptr;
  }
  gen_table_init();
  for (int i = 0; i < t.nblocks; ++i) {
    const python_block& r = *t.blocks[i].record;
    EXPECT_NE(r.u, stray_inputs) << i;
    EXPECT_EQ(r.realParNum, t.blocks[i].real_count) << i;
    EXPECT_STREQ(r.str, t.blocks[i].str) << i;
  }
  EXPECT_EQ(block_gen_table[0].nin, 0);
  EXPECT_EQ(block_gen_table[1].nin, 1);
  EXPECT_EQ(block_gen_table[1].u[0], t.signals[0].address);
  gen_table_end();
}

}  // namespace
