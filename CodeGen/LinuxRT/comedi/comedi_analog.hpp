// What the analog input and output blocks share: their record, the start-up
// that claims one analog channel of a registry board, and the conversions
// between raw codes and volts. Private to the block library.
#pragma once

#include <comedilib.h>

namespace orvel::comedi {

// One analog channel of a board (ComediAnIn and ComediAnOut alike).
struct ComediAnalog {
  comedi_t* dev;          // the registry's handle, shared with the board's other blocks
  int subdev;
  unsigned int channel;
  unsigned int range;     // index of the channel's range
  unsigned int aref;      // analog reference, handed to Comedi as it stands
  lsampl_t maxdata;
  comedi_range* lnx_range;
  double range_min;       // volts
  double range_max;
};

struct AnalogKind {
  int subdevice_type;           // COMEDI_SUBD_AI or COMEDI_SUBD_AO
  const char* missing_message;  // printed when the opening block finds no such subdevice
  bool reads_maxdata;           // the output block keeps maxdata from start-up
  int* kind_in_use;             // ComediDev_AIInUse or ComediDev_AOInUse
};

// Claims channel intPar[0] with range intPar[1] and reference intPar[2] on
// the board named by path, up to and including the range check, and counts
// the block among the board's users; every failure ends the process.
// False after failing the block's start (the family's message printed).
bool acquire_analog_channel(ComediAnalog& r, const char* path, const int* int_par,
                            const AnalogKind& kind);

// Volts of a raw sample, in the order data/maxdata, times the span, plus min.
double raw_to_volts(lsampl_t data, lsampl_t maxdata, double range_min, double range_max);

// Raw code of a voltage: clamped to 0..maxdata (NaN gives 0), halves round up.
lsampl_t volts_to_raw(double u, lsampl_t maxdata, double range_min, double range_max);

}  // namespace orvel::comedi
