/*
 * Claims one digital line for an input or output block. It asks for a dedicated subdevice with
 * bidirectional DIO as the fallback, then checks the line number and, on DIO only, sets the
 * direction. The block is counted as a user last, once every check has passed.
 */
#include "comedi_digital.hpp"

#include <cstdio>

#include "comedi_registry.hpp"

namespace orvel::comedi {

// dev and subdev are already filled in when a later check fails, so a caller must ignore them on
// false.
bool acquire_digital_line(comedi_t*& dev, int& subdev, unsigned int channel, const char* path,
                          const DigitalKind& kind) {
  SubdeviceRequest request;
  request.type = kind.dedicated_type;
  request.fallback_type = COMEDI_SUBD_DIO;
  request.fallback_notice = kind.fallback_notice;
  request.missing_message = kind.missing_message;
  Claim claim = claim_subdevice(path, request);
  if (claim.dev == nullptr) return false;
  dev = claim.dev;
  subdev = claim.subdev;
  const bool on_dio = claim.on_fallback;

  const int n = comedi_get_n_channels(dev, subdev);
  if (n < 0) {
    std::printf("Comedi get_n_channels failed for subdev %d\n", subdev);
    fail_claim(claim, -1);
    return false;
  }
  // Unlike the analog blocks, an unavailable line ends with -1 too.
  if (channel >= static_cast<unsigned int>(n)) {
    std::printf("Comedi channel not available for subdevice %d\n", subdev);
    fail_claim(claim, -1);
    return false;
  }
  // A dedicated subdevice has a fixed direction; a DIO line must be told.
  if (on_dio && comedi_dio_config(dev, subdev, channel, kind.direction) < 0) {
    std::printf("Comedi DIO config failed for subdevice %d\n", subdev);
    fail_claim(claim, -1);
    return false;
  }
  // Inputs and outputs share this one count, so their release must name it too.
  count_user(claim.device, ComediDev_DIOInUse);
  return true;
}

}  // namespace orvel::comedi
