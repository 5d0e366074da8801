/*
 * Start-up and unit conversion for one analog channel. The start-up first claims a subdevice, then
 * checks the channel number and the range against it. A failure after the claim hands it back
 * through fail_claim, and the user count is raised only when nothing can fail any more. The
 * conversions use only their arguments.
 */
#include "comedi_analog.hpp"

#include <cmath>
#include <cstdio>

#include "comedi_registry.hpp"

namespace orvel::comedi {

bool acquire_analog_channel(ComediAnalog& r, const char* path, const int* int_par,
                            const AnalogKind& kind) {
  r.channel = static_cast<unsigned int>(int_par[0]);
  r.range = static_cast<unsigned int>(int_par[1]);
  r.aref = static_cast<unsigned int>(int_par[2]);

  SubdeviceRequest request;
  request.type = kind.subdevice_type;
  request.missing_message = kind.missing_message;
  Claim claim = claim_subdevice(path, request);
  if (claim.dev == nullptr) return false;
  r.dev = claim.dev;
  r.subdev = claim.subdev;

  const int n = comedi_get_n_channels(r.dev, r.subdev);
  if (n < 0) {
    std::printf("Comedi get_n_channels failed for subdevice %d\n", r.subdev);
    fail_claim(claim, -1);
    return false;
  }
  // A negative intPar[0] has become a huge unsigned number by now, so this one test refuses it
  // too.
  if (r.channel >= static_cast<unsigned int>(n)) {
    std::printf("Comedi channel not available for subdevice %d\n", r.subdev);
    fail_claim(claim, 1);
    return false;
  }
  if (kind.reads_maxdata) r.maxdata = comedi_get_maxdata(r.dev, r.subdev, r.channel);

  r.lnx_range = comedi_get_range(r.dev, r.subdev, r.channel, r.range);
  // Written so that a NaN bound is refused as well.
  if (r.lnx_range == nullptr || !(r.lnx_range->min < r.lnx_range->max)) {
    std::printf("Comedi get range failed for subdevice %d\n", r.subdev);
    fail_claim(claim, -1);
    return false;
  }
  count_user(claim.device, kind.kind_in_use);
  return true;
}

double raw_to_volts(lsampl_t data, lsampl_t maxdata, double range_min, double range_max) {
  // Both casts matter: an integer division would give 0 for every code below maxdata.
  double x = static_cast<double>(data) / static_cast<double>(maxdata);
  x = (range_max - range_min) * x;
  return range_min + x;
}

lsampl_t volts_to_raw(double u, lsampl_t maxdata, double range_min, double range_max) {
  const double top = static_cast<double>(maxdata);
  // With maxdata 4095 and a range of -10 to 10 V, 0 V gives s = 2047.5 and so code 2048.
  const double s = top * ((u - range_min) / (range_max - range_min));
  if (!(s >= 0.0)) return 0;  // below the range, or NaN
  if (s > top) return maxdata;
  return static_cast<lsampl_t>(std::floor(s + 0.5));
}

}  // namespace orvel::comedi
