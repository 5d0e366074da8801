// Start-up shared by the digital input and output blocks: one line of a
// registry board, on a dedicated subdevice or else on the board's first
// bidirectional one. Private to the block library.
#pragma once

#include <comedilib.h>

namespace orvel::comedi {

struct DigitalKind {
  int dedicated_type;           // COMEDI_SUBD_DI or COMEDI_SUBD_DO
  const char* fallback_notice;  // printed before falling back to DIO, or null
  const char* missing_message;  // printed when the opening block finds neither
  unsigned int direction;       // COMEDI_INPUT or COMEDI_OUTPUT, set on a DIO line
};

// Claims `channel` on the board named by path and counts the block among the
// board's digital users; every failure ends the process with status -1.
// False after failing the block's start (the family's message printed).
bool acquire_digital_line(comedi_t*& dev, int& subdev, unsigned int channel, const char* path,
                          const DigitalKind& kind);

}  // namespace orvel::comedi
