// Access to a block record's signals and parameters, shared by every block
// source of the library. Not installed: generated code never needs it.
#pragma once

#include "pyblock.h"

namespace orvel {

// Value of input i (the double behind u[i]).
inline double& in(python_block* b, int i) { return *static_cast<double*>(b->u[i]); }
// Variable written by output j (the double behind y[j]).
inline double& out(python_block* b, int j) { return *static_cast<double*>(b->y[j]); }

}  // namespace orvel
