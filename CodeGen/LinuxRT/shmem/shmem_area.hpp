// The named shared-memory area of the shmemIn and shmemOut blocks: n slots
// of one double each, no header and no lock.
//
// The area is never mapped: each step moves all of a block's slots with one
// pread or pwrite on the object's descriptor. A peer may shrink the object at
// any moment; a mapped slot past the new end would end the process with
// SIGBUS, a read on the descriptor merely comes back short.
#pragma once

#include <cstddef>

namespace orvel::shmem {

// Opens (creating it if needed) the object named by `text` (by the "$NAME"
// rule of every device path), makes it hold at least `slots` doubles without
// ever shrinking it and clears the slots that lie inside the object. Returns
// the descriptor. The process ends with status 1 when there are no slots
// (silently) or the object cannot be opened (after a line naming it and the
// reason).
int open_area_or_exit(const char* text, int slots);

// Reads the first `slots` slots into `values`; returns how many lay inside
// the object (0 after a failed read).
std::size_t read_slots(int fd, double* values, int slots);

// Writes `slots` values into the first slots. An object cut short by a peer
// is grown back to the writer's size by the write.
void write_slots(int fd, const double* values, int slots);

}  // namespace orvel::shmem
