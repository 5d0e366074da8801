// The Comedi device registry: process-wide arrays through which every
// registry block that names the same board shares one open handle, and the
// steps of acquiring and releasing a board that those blocks have in common.
// Private to the block library.
#pragma once

#include <comedilib.h>

extern "C" {
// Indexed by the device number N of /dev/comediN; zero at program start.
extern void* ComediDev[];          // the open comedi_t*, null while closed
extern int ComediDev_InUse[];      // registry blocks of any kind on the board
extern int ComediDev_AIInUse[];    // comedi_analog_input blocks
extern int ComediDev_AOInUse[];    // comedi_analog_output blocks
extern int ComediDev_DIOInUse[];   // digital input and output blocks together
extern int ComediDev_CNTInUse[];   // counter blocks
}

namespace orvel::comedi {

inline constexpr int kRegistryDevices = 10;

// Every path below may be given as "$NAME", standing for the value of that
// environment variable (the rule of every device path, env_text.hpp).
//
// Device number of a /dev/comediN path: the digit at position 11. A path too
// short to have it, or with anything but a digit there, ends the process
// with status -1 rather than index the registry out of its bounds.
int device_number(const char* path);

// Handle already open for device d, or null.
comedi_t* registered_device(int d);

// Opens the board for the first registry block that names it, announces it
// and records the handle; ends the process with status -1 when it cannot,
// after "Comedi open failed" and a line naming the path and the reason.
comedi_t* open_registered_device(const char* path, int d);

// Locks the subdevice of the block that opened the board; a refusal closes
// the board and ends the process with status -1.
void lock_or_exit(comedi_t* dev, int subdev);

// Ends a failed init: closes the board and exits.
[[noreturn]] void close_and_exit(comedi_t* dev, int status);
// Ends a failed init once the block's subdevice may be locked: unlocks it,
// closes the board and exits.
[[noreturn]] void unlock_close_and_exit(comedi_t* dev, int subdev, int status);

// Counts one more user of device d, in the total and in the block's kind.
void count_user(int d, int kind_in_use[]);

// Gives device d back: the last block of its kind unlocks its own subdevice,
// the last block of all closes the board and clears its registry entry.
void release_registered_device(const char* path, comedi_t* dev, int subdev, int kind_in_use[]);

}  // namespace orvel::comedi
