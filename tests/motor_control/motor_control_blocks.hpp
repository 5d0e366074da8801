// Dispatchers of the motor-control function blocks, for their tests.
#pragma once

#include "pyblock.h"

extern "C" {
void clarke_FLOAT_function(int, python_block*);
void clarke_inv_FLOAT_function(int, python_block*);
void park_transf_FLOAT_function(int, python_block*);
void park_transf_inv_FLOAT_function(int, python_block*);
void clarke_INT16_function(int, python_block*);
void clarke_inv_INT16_function(int, python_block*);
void park_transf_INT16_function(int, python_block*);
void park_transf_inv_INT16_function(int, python_block*);
void space_vector_FLOAT_function(int, python_block*);
void space_vector_INT16_function(int, python_block*);
void onduleur_function(int, python_block*);
void sin_FLOAT_function(int, python_block*);
void cos_FLOAT_function(int, python_block*);
void sin_INT16_function(int, python_block*);
void cos_INT16_function(int, python_block*);
void modulo_pi_function(int, python_block*);
void pid_FLOAT_function(int, python_block*);
void pid_INT16_function(int, python_block*);
void pid_INT16_test_function(int, python_block*);
void shift_left_function(int, python_block*);
void shift_right_function(int, python_block*);
void convert_to_INT_function(int, python_block*);
void convert_to_FLOAT_function(int, python_block*);
void duty1_function(int, python_block*);
void duty2_function(int, python_block*);
void duty3_function(int, python_block*);
void Ia_function(int, python_block*);
void Ib_function(int, python_block*);
void pot_function(int, python_block*);
void pulse_function(int, python_block*);
void speed_function(int, python_block*);
void theta_elec_function(int, python_block*);
}
