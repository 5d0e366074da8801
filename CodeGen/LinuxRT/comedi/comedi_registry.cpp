/*
 * Lets the blocks that name the same board work through one open comedi_t*. A claim turns the path
 * into a device number, reuses the handle kept in ComediDev under that number or opens the board,
 * then looks for a subdevice on it. Claiming leaves the use counts alone: count_user raises them
 * later, and release_registered_device lowers them and closes the handle when the total reaches
 * zero. The arrays are changed without a lock, so calls must come one at a time.
 */
#include "comedi_registry.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "block_params.hpp"
#include "env_text.hpp"
#include "open_failure.hpp"

extern "C" {
void* ComediDev[orvel::comedi::kRegistryDevices];
int ComediDev_InUse[orvel::comedi::kRegistryDevices];
int ComediDev_AIInUse[orvel::comedi::kRegistryDevices];
int ComediDev_AOInUse[orvel::comedi::kRegistryDevices];
int ComediDev_DIOInUse[orvel::comedi::kRegistryDevices];
int ComediDev_CNTInUse[orvel::comedi::kRegistryDevices];
}

namespace orvel::comedi {

namespace {
// Length of "/dev/comedi": the device digit follows it.
constexpr int kDigitPosition = 11;
}  // namespace

int device_number(const char* text) {
  std::string resolved;
  if (!orvel::env_text(text, resolved)) return -1;
  const char* path = resolved.c_str();
  // Every character before the digit must be there; stop at the first zero
  // so that a short path is never read past its end.
  for (int i = 0; i <= kDigitPosition; ++i) {
    if (path[i] == '\0') break;
    // "/dev/comedi3" has '3' at index 11 and gives 3; "/dev/comedi" ends there and falls through
    // to the message. One digit keeps the result within 0..9, the bounds of the registry arrays.
    if (i == kDigitPosition && path[i] >= '0' && path[i] <= '9') return path[i] - '0';
  }
  std::printf("Comedi device %s is not of the form /dev/comediN\n", path);
  orvel::fail_start(-1);
  return -1;
}



namespace {

comedi_t* registered_device(int d) { return static_cast<comedi_t*>(ComediDev[d]); }

comedi_t* open_registered_device(const char* text, int d) {
  std::string resolved;
  if (!orvel::env_text(text, resolved)) return nullptr;
  const char* path = resolved.c_str();
  // Cleared so that a value left by an earlier call is not printed as the reason.
  errno = 0;
  comedi_t* dev = comedi_open(path);
  if (dev == nullptr) {
    // Saved before printf, which may change errno itself.
    const int err = errno;
    std::printf("Comedi open failed\n%s: %s\n", path, err != 0 ? std::strerror(err) : "cannot be opened");
    orvel::fail_start(-1);
    return nullptr;
  }
  const char* board = comedi_get_board_name(dev);
  std::printf("COMEDI %s (%s) opened.\n\n", path, board != nullptr ? board : "");
  ComediDev[d] = dev;
  return dev;
}

// Closes a board this block opened and failed to set up, and clears its
// entry, so that the blocks before it see the registry as they left it.
void close_opened(Claim& c) {
  comedi_close(c.dev);
  ComediDev[c.device] = nullptr;
  c.dev = nullptr;
}

}  // namespace

Claim claim_subdevice(const char* path, const SubdeviceRequest& request) {
  Claim c{nullptr, -1, device_number(path), false, false};
  if (c.device < 0) return c;
  // No lock is taken here and `opened` stays false, so fail_claim will leave the board open. `dev`
  // is set even when `subdev` ends up negative.
  if (comedi_t* shared = registered_device(c.device)) {
    c.dev = shared;
    c.subdev = comedi_find_subdevice_by_type(c.dev, request.type, 0);
    if (c.subdev < 0 && request.fallback_type >= 0) {
      c.subdev = comedi_find_subdevice_by_type(c.dev, request.fallback_type, 0);
      // Set whatever the second search returns, so it means a find only together with a
      // non-negative `subdev`.
      c.on_fallback = true;
    }
    return c;
  }
  c.dev = open_registered_device(path, c.device);
  if (c.dev == nullptr) return c;
  c.opened = true;
  c.subdev = comedi_find_subdevice_by_type(c.dev, request.type, 0);
  if (c.subdev < 0 && request.fallback_type >= 0) {
    if (request.fallback_notice != nullptr) std::printf("%s", request.fallback_notice);
    c.subdev = comedi_find_subdevice_by_type(c.dev, request.fallback_type, 0);
    c.on_fallback = true;
  }
  if (request.announce != nullptr) request.announce(c.subdev, request.context);
  if (c.subdev < 0) {
    if (request.missing_message != nullptr) std::printf("%s", request.missing_message);
    close_opened(c);
    orvel::fail_start(-1);
    return c;
  }
  // On failure close_opened nulls `c.dev`, so the common return below still hands back a failed
  // claim.
  if (comedi_lock(c.dev, c.subdev) < 0) {
    std::printf("Comedi lock failed for subdevice %d\n", c.subdev);
    close_opened(c);
    orvel::fail_start(-1);
  }
  return c;
}

void fail_claim(Claim& c, int status) {
  if (c.opened && c.dev != nullptr) {
    // Unlocking needs the handle, so it comes before the close.
    comedi_unlock(c.dev, c.subdev);
    close_opened(c);
  }
  c.dev = nullptr;
  orvel::fail_start(status);
}

bool check_layout(python_block* b, const char* type, Layout l) {
  const orvel::params::Checks check{b, type, orvel::params::Wording::kSentence};
  return check.real_count_at_least(l.reals) && check.int_count_at_least(l.ints) &&
         check.inputs_at_least(l.inputs) && check.outputs_at_least(l.outputs);
}

void count_user(int d, int kind_in_use[]) {
  ++ComediDev_InUse[d];
  ++kind_in_use[d];
}

void release_registered_device(const char* text, comedi_t* dev, int subdev, int kind_in_use[]) {
  const int d = device_number(text);
  std::string path;
  if (d < 0 || !orvel::env_text(text, path)) return;  // its init found both
  --ComediDev_InUse[d];
  --kind_in_use[d];
  // With two analog inputs and one output, the first input released unlocks nothing, the second
  // unlocks its subdevice, and the output then unlocks its own and closes the board.
  if (kind_in_use[d] == 0) comedi_unlock(dev, subdev);  // result ignored: nothing left to do
  if (ComediDev_InUse[d] == 0) {
    comedi_close(dev);
    std::printf("\nCOMEDI %s closed.\n\n", path.c_str());
    ComediDev[d] = nullptr;
  }
}

}  // namespace orvel::comedi
