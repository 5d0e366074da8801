// Start-up of Faulhaber drives, shared by FH_5XXX_INIT and FH_3XXX_INIT.
#pragma once

#include "pyblock.h"

namespace orvel::faulhaber {

// Enable, optional controller parameters, optional homing, then operation;
// series5 selects the 5XXX frames (torque controller, homing method 37).
// Nothing is sent when the block refuses its record or the bus cannot open.
void start_up(python_block* b, bool series5);
// The checks of start_up, which also answer FLAG_CHECK.
bool check_start_up(python_block* b, bool series5);

}  // namespace orvel::faulhaber
