// Every dispatcher call the simulation module makes, observed in the test
// program: the link step wraps each block type the module calls (see
// model.cmake), and the wrapper notes the call before forwarding it.
#pragma once


#include <ostream>

#include "pyblock.h"

extern "C" {
extern python_block block_pmsm_sim_boucle_courant[88];
double pmsm_sim_boucle_courant_get_tsamp(void);
void pmsm_sim_boucle_courant_init(void);
void pmsm_sim_boucle_courant_isr(double t);
void pmsm_sim_boucle_courant_end(void);
}

namespace sim_test {

constexpr int kBlocks = 88;

struct Call {
  int block;
  int flag;
  bool operator==(const Call&) const = default;
};
inline void PrintTo(const Call& c, std::ostream* os) {
  *os << "(block " << c.block << ", flag " << c.flag << ")";
}

// Sees each call before the block runs.
struct CallObserver {
  virtual ~CallObserver() = default;
  virtual void before(const Call& call, python_block* record) = 0;
};

void set_observer(CallObserver* observer);

}  // namespace sim_test
