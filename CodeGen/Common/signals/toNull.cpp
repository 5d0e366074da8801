#include "blocks.h"

// A sink: whatever is connected to it is dropped, in every phase.
extern "C" void toNull(int, python_block*) {}
