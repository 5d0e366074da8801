// Brings a Maxon EPOS drive from power-up into operation. All its work is
// done at init; the drive then runs in the mode given by intPar[1].
#include "blocks.h"
#include "can_block.hpp"

namespace {

using namespace orvel::canblk;

// PDO mapping counts of the four receive and four transmit PDOs, cleared so
// that the drive is driven by SDO only.
constexpr std::array<Frame, 8> kUnsetPdo = {
    sdo(kDownload, 0x1600, 0), sdo(kDownload, 0x1601, 0), sdo(kDownload, 0x1602, 0),
    sdo(kDownload, 0x1603, 0), sdo(kDownload, 0x1A00, 0), sdo(kDownload, 0x1A01, 0),
    sdo(kDownload, 0x1A02, 0), sdo(kDownload, 0x1A03, 0)};
constexpr Frame kClearErrors = sdo(kDownload, 0x1003, 0);

void init(python_block* b) {
  open_bus_or_exit(b);
  const int n = b->intPar[0];
  const uint16_t to_drive = cob(0x600, n);

  // Fault reset, shutdown, switch on, enable operation; then the two
  // current-regulator values and the mode of operation.
  std::array<Frame, 7> data = {sdo(kDownload, 0x6040, 0, 0x80), sdo(kDownload, 0x6040, 0, 0x06),
                               sdo(kDownload, 0x6040, 0, 0x07), sdo(kDownload, 0x6040, 0, 0x0F),
                               sdo(kDownload, 0x60F6, 1),       sdo(kDownload, 0x60F6, 2),
                               sdo(kDownload, 0x6060, 0)};
  put16(data[4], 4, to_int(b->realPar[0]));
  put16(data[5], 4, to_int(b->realPar[1]));
  data[6][4] = static_cast<uint8_t>(b->intPar[1]);

  send_nmt(0x80, n);  // enter pre-operational
  for (const Frame& f : kUnsetPdo) {
    send(to_drive, f);
    pause_after_frame();
  }
  send_nmt(0x01, n);  // start remote node
  send(to_drive, kClearErrors);
  for (const Frame& f : data) {
    send(to_drive, f);
    pause_after_frame();
  }
}

void end(python_block*) { canClose(); }

}  // namespace

extern "C" void init_epos_Mot(int flag, python_block* block) {
  if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}
