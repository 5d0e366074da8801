/*
 * Stands between the simulation module and the block library: each wrapped call is reported to the
 * current observer, then passed on unchanged to the real block. The observer therefore sees the
 * record as it was before the block ran.
 */
#include "call_log.hpp"

namespace sim_test {
namespace {
// Not owned: whoever sets an observer must reset it to null before destroying it. While it is
// null, calls are only forwarded.
CallObserver* current = nullptr;
}

void set_observer(CallObserver* observer) { current = observer; }

void observe(int flag, python_block* record) {
  // The block number is the record's distance from the start of the module's table, so the record
  // must be an element of that table.
  if (current) current->before({static_cast<int>(record - block_pmsm_sim_boucle_courant), flag}, record);
}

}  // namespace sim_test

// Linked with --wrap=NAME: the module's call of NAME arrives here, and
// __real_NAME is the library's block.
#define SIM_WRAP(name)                                          \
  extern "C" void __real_##name(int, python_block*);            \
  extern "C" void __wrap_##name(int flag, python_block* block) { \
    sim_test::observe(flag, block);                             \
    __real_##name(flag, block);                                 \
  }

// Each line must have a matching --wrap option; without the option the module would call the block
// directly and unobserved.
SIM_WRAP(constant)
SIM_WRAP(Div)
SIM_WRAP(prod)
SIM_WRAP(soustraction)
SIM_WRAP(addition)
SIM_WRAP(mult_prod_function)
SIM_WRAP(mxmult)
SIM_WRAP(integral)
SIM_WRAP(css)
SIM_WRAP(toFile)
SIM_WRAP(Ia_function)
SIM_WRAP(Ib_function)
SIM_WRAP(pot_function)
SIM_WRAP(pulse_function)
SIM_WRAP(speed_function)
SIM_WRAP(theta_elec_function)
SIM_WRAP(duty1_function)
SIM_WRAP(duty2_function)
SIM_WRAP(duty3_function)
SIM_WRAP(clarke_FLOAT_function)
SIM_WRAP(clarke_inv_FLOAT_function)
SIM_WRAP(park_transf_FLOAT_function)
SIM_WRAP(park_transf_inv_FLOAT_function)
SIM_WRAP(space_vector_FLOAT_function)
SIM_WRAP(onduleur_function)
SIM_WRAP(sin_FLOAT_function)
SIM_WRAP(cos_FLOAT_function)
SIM_WRAP(modulo_pi_function)
SIM_WRAP(pid_FLOAT_function)
SIM_WRAP(shift_left_function)
SIM_WRAP(convert_to_FLOAT_function)
SIM_WRAP(fem_function)
