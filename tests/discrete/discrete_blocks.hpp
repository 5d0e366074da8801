// Dispatchers of the discrete family, for its tests.
#pragma once

#include "pyblock.h"

extern "C" {
// Every dispatcher takes the phase flag first, then the block's record; C linkage keeps the names
// unmangled for the linker.
void discrete_tf(int, python_block*);
void discrete_ss(int, python_block*);
void discrete_integrator(int, python_block*);
void discrete_derivative(int, python_block*);
void first_order_filter(int, python_block*);
void delay(int, python_block*);
void moving_average(int, python_block*);
void zero_order_hold(int, python_block*);
void pid_controller(int, python_block*);
}
