#include "comedi_digital.hpp"

#include <cstdio>

#include "comedi_registry.hpp"

namespace orvel::comedi {

void acquire_digital_line(comedi_t*& dev, int& subdev, unsigned int channel, const char* path,
                          const DigitalKind& kind) {
  const int d = device_number(path);
  bool on_dio = false;
  if (comedi_t* shared = registered_device(d)) {
    // Only the block that opened the board checks and locks its subdevice.
    dev = shared;
    subdev = comedi_find_subdevice_by_type(dev, kind.dedicated_type, 0);
    if (subdev < 0) {
      subdev = comedi_find_subdevice_by_type(dev, COMEDI_SUBD_DIO, 0);
      on_dio = true;
    }
  } else {
    dev = open_registered_device(path, d);
    subdev = comedi_find_subdevice_by_type(dev, kind.dedicated_type, 0);
    if (subdev < 0) {
      if (kind.fallback_notice != nullptr) std::printf("%s", kind.fallback_notice);
      subdev = comedi_find_subdevice_by_type(dev, COMEDI_SUBD_DIO, 0);
      on_dio = true;
      if (subdev < 0) {
        std::printf("%s", kind.missing_message);
        close_and_exit(dev, -1);
      }
    }
    lock_or_exit(dev, subdev);
  }

  const int n = comedi_get_n_channels(dev, subdev);
  if (n < 0) {
    std::printf("Comedi get_n_channels failed for subdev %d\n", subdev);
    unlock_close_and_exit(dev, subdev, -1);
  }
  // Unlike the analog blocks, an unavailable line ends with -1 too.
  if (channel >= static_cast<unsigned int>(n)) {
    std::printf("Comedi channel not available for subdevice %d\n", subdev);
    unlock_close_and_exit(dev, subdev, -1);
  }
  // A dedicated subdevice has a fixed direction; a DIO line must be told.
  if (on_dio && comedi_dio_config(dev, subdev, channel, kind.direction) < 0) {
    std::printf("Comedi DIO config failed for subdevice %d\n", subdev);
    unlock_close_and_exit(dev, subdev, -1);
  }
  count_user(d, ComediDev_DIOInUse);
}

}  // namespace orvel::comedi
