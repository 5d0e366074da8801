// The Cash-Karp stepping, chosen per block, is the stepping of earlier
// releases: 1 s of the closed loop with the module's five continuous blocks
// set to "cash-karp" reproduces, as text, the reference recordings made
// before the exact step became the default (every 50th period of each
// record). That reference was also matched bit for bit by a separate
// implementation of the motor-control blocks written from their definitions.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "blocks.h"
#include "fake_services.hpp"
#include "temp_working_dir.hpp"

extern "C" {
extern python_block block_pmsm_sim_boucle_courant[];
double pmsm_sim_boucle_courant_get_tsamp(void);
void pmsm_sim_boucle_courant_init(void);
void pmsm_sim_boucle_courant_isr(double t);
void pmsm_sim_boucle_courant_end(void);
}

namespace {

namespace fs = std::filesystem;

TEST(CashKarpStepping, ReproducesTheEarlierReferenceOverOneSecond) {
  orvel_test::TempWorkingDir dir;
  double T = 0;
  orvel_test::set_run_time(T);
  pmsm_sim_boucle_courant_init();
  // Blocks 19 and 20 are the mechanical integrators, 21 to 23 the phase models;
  // a diagram would give them the text parameter, here they are set up again.
  char stepping[] = "cash-karp";
  for (int n = 19; n <= 23; ++n) {
    python_block* b = &block_pmsm_sim_boucle_courant[n];
    void (*dispatch)(int, python_block*) = n <= 20 ? integral : css;
    dispatch(FLAG_END, b);
    b->str = stepping;
    dispatch(FLAG_INIT, b);
    ASSERT_NE(b->ptrPar, nullptr);
  }
  const double tsamp = pmsm_sim_boucle_courant_get_tsamp();
  while (T < 1.0) {  // the main program's loop for -f 1
    pmsm_sim_boucle_courant_isr(T);
    T += tsamp;
    orvel_test::set_run_time(T);
  }
  pmsm_sim_boucle_courant_end();

  for (const char* name : {"plot1.csv", "plot2.csv", "plot3.csv"}) {
    SCOPED_TRACE(name);
    std::istringstream run(orvel_test::read_file(dir.path() / name));
    std::istringstream golden(orvel_test::read_file(fs::path(GOLDEN_DIR) / "cash_karp" / name));
    std::string expected, line;
    ASSERT_TRUE(std::getline(golden, expected));
    ASSERT_TRUE(std::getline(run, line));
    EXPECT_EQ(line, expected) << "header";
    std::size_t row = 0, compared = 0;
    while (std::getline(golden, expected)) {
      do {
        ASSERT_TRUE(std::getline(run, line)) << "recording ends before row " << row;
      } while (row++ % 50 != 0);
      ASSERT_EQ(line, expected) << "row " << row - 1;
      ++compared;
    }
    EXPECT_EQ(compared, 101u);
  }
}

}  // namespace
