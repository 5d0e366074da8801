// The named shared-memory area of the shmemIn and shmemOut blocks: n slots
// of one double each, no header and no lock.
#pragma once

#include <cstddef>

namespace orvel::shmem {

// Opens (creating it if needed) the object `name`, makes it hold at least
// `slots` doubles without ever shrinking it, maps those slots and clears the
// ones that lie inside the object. The process ends with status 1, without a
// message, when the area cannot be mapped (no object, or zero slots).
double* open_area_or_exit(const char* name, int slots, int* fd);

// How many of the block's `slots` lie inside the object's current end. A peer
// may have resized the object; slots beyond its end are never touched, since
// touching them would end the process with SIGBUS.
std::size_t slots_inside(int fd, int slots);

// One value per slot, each moved with a single aligned 8-byte access so that
// a reader never sees half of a value.
void store(double* slot, double value);
double load(const double* slot);

}  // namespace orvel::shmem
