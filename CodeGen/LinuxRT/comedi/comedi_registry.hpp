// The Comedi device registry: process-wide arrays through which every
// registry block that names the same board shares one open handle, and the
// steps of acquiring and releasing a board that those blocks have in common.
// Private to the block library.
#pragma once

#include <comedilib.h>

#include "pyblock.h"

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
// short to have it, or with anything but a digit there, fails the block's
// start with status -1 rather than index the registry out of its bounds:
// -1 then.
int device_number(const char* path);

// What a block asks of a registry board: a subdevice of one type, or, when
// the board has none, of a second type.
struct SubdeviceRequest {
  int type;
  int fallback_type = -1;               // -1: no second choice
  const char* fallback_notice = nullptr;  // printed by the opening block before the second search
  const char* missing_message = nullptr;  // printed by the opening block when neither is there
  // Called by the opening block right after its search, before the result
  // is checked (the encoder shows what it found), or null.
  void (*announce)(int subdev, const void* context) = nullptr;
  const void* context = nullptr;
};

// A subdevice claimed on a registry board.
struct Claim {
  comedi_t* dev;      // the registry's handle, shared with the board's other blocks
  int subdev;         // as searched; unchecked on a board another block opened
  int device;         // N of /dev/comediN
  bool on_fallback;   // found as the second choice
  bool opened;        // this block opened the board and locked the subdevice
};

// The one way a registry block takes its part of a board. The first block
// that names the board opens it, searches, checks and locks its subdevice;
// a board that is already open is shared, and later blocks only search
// theirs. A failure prints the family's message and fails the block's start
// with status -1 (a board this block opened is closed again): `dev` is then
// null. A board that cannot be opened is reported as "Comedi open failed"
// and a line naming the path and the reason.
// The block is counted among the board's users (in all, and in
// `kind_in_use`) once the rest of its start-up has succeeded, by count_user.
Claim claim_subdevice(const char* path, const SubdeviceRequest& request);

// Fails the block's start after a claim succeeded and a later step did not
// (its message printed): a board this block opened is unlocked and closed
// again, one it shares with blocks initialised before it stays as they have
// it; then the stop request with `status`. `dev` is null afterwards.
void fail_claim(Claim& c, int status);

// What a block's init and output step read: at least so many real and
// integer parameter slots, inputs and outputs.
struct Layout {
  int reals, ints, inputs, outputs;
};
// The checks of a Comedi block's init, which also answer FLAG_CHECK.
bool check_layout(python_block* b, const char* type, Layout layout);

// Counts one more user of device d, in the total and in the block's kind.
void count_user(int d, int kind_in_use[]);

// Gives device d back: the last block of its kind unlocks its own subdevice,
// the last block of all closes the board and clears its registry entry.
void release_registered_device(const char* path, comedi_t* dev, int subdev, int kind_in_use[]);

}  // namespace orvel::comedi
