// The named shared-memory area of the shmemIn and shmemOut blocks: n slots
// of one double each, no header and no lock.
//
// The area is never mapped: each step moves all of a block's slots with one
// pread or pwrite on the object's descriptor. A peer may shrink the object at
// any moment; a mapped slot past the new end would end the process with
// SIGBUS, a read on the descriptor merely comes back short.
#pragma once

#include <cstddef>

#include "pyblock.h"

namespace orvel::shmem {

// Opens (creating it if needed) the object named by `text` (by the "$NAME"
// rule of every device path), makes it hold at least `slots` doubles without
// ever shrinking it and clears the slots that lie inside the object. Returns
// the descriptor, or -1 after failing the block's start with status 1 (an
// unset variable, or an object that cannot be opened: a line naming it and
// the reason). The caller has checked that there are slots.
int open_area(const char* text, int slots);

// The checks of both blocks' init, which also answer FLAG_CHECK: the
// descriptor's slot intPar[0] and at least one slot to exchange (`slots`
// of the block's `ports`, "inputs" or "outputs").
bool check_block(python_block* b, const char* type, int slots, const char* ports);

// Reads the first `slots` slots into `values`; returns how many lay inside
// the object (0 after a failed read).
std::size_t read_slots(int fd, double* values, int slots);

// Writes `slots` values into the first slots. An object cut short by a peer
// is grown back to the writer's size by the write.
void write_slots(int fd, const double* values, int slots);

}  // namespace orvel::shmem
