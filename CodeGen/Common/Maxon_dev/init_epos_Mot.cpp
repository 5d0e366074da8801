// Brings a Maxon EPOS drive from power-up into operation. All its work is
// done at init; the drive then runs in the mode given by intPar[1] until the
// end pass shuts it down.
#include "blocks.h"
#include "can_block.hpp"

namespace {

using namespace orvel::canblk;
using namespace orvel::canopen;

// PDO mapping counts of the four receive and four transmit PDOs, cleared so
// that the drive is driven by SDO only.
constexpr std::array<Frame, 8> kUnsetPdo = {
    sdo(kDownload, kRxPdoMapping1, 0),     sdo(kDownload, kRxPdoMapping1 + 1, 0),
    sdo(kDownload, kRxPdoMapping1 + 2, 0), sdo(kDownload, kRxPdoMapping1 + 3, 0),
    sdo(kDownload, kTxPdoMapping1, 0),     sdo(kDownload, kTxPdoMapping1 + 1, 0),
    sdo(kDownload, kTxPdoMapping1 + 2, 0), sdo(kDownload, kTxPdoMapping1 + 3, 0)};
constexpr Frame kClearErrors = sdo(kDownload, kErrorField, 0);

constexpr const char* kType = "init_epos_Mot";

// The slots and ports init and the output step read; also answers FLAG_CHECK.
ORVEL_INIT_ROUTINE bool check(python_block* b) {
  return check_layout(b, kType, {2, 2, 0, 0});
}

ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b) || !open_bus(b)) return;
  b->ptrPar = b;  // started: the end pass disables the drive
  const int n = b->intPar[0];
  const uint16_t to_drive = to_node(n);

  // Fault reset, shutdown, switch on, enable operation; then the two
  // current-regulator values and the mode of operation.
  std::array<Frame, 7> data = {sdo(kDownload, kControlword, 0, kCwFaultReset),
                               sdo(kDownload, kControlword, 0, kCwShutdown),
                               sdo(kDownload, kControlword, 0, kCwSwitchOn),
                               sdo(kDownload, kControlword, 0, kCwEnableOperation),
                               sdo(kDownload, kMotorData, 1),
                               sdo(kDownload, kMotorData, 2),
                               sdo(kDownload, kModesOfOperation, 0)};
  put16(data[4], 4, to_int(b->realPar[0]));
  put16(data[5], 4, to_int(b->realPar[1]));
  data[6][4] = static_cast<uint8_t>(b->intPar[1]);

  send_nmt(kNmtEnterPreOperational, n);
  for (const Frame& f : kUnsetPdo) {
    send(to_drive, f);
    pause_after_frame();
  }
  send_nmt(kNmtStartRemoteNode, n);
  send(to_drive, kClearErrors);
  for (const Frame& f : data) {
    send(to_drive, f);
    pause_after_frame();
  }
}

// Shutdown (controlword 0x06): the drive leaves operation enabled and stops
// applying current, whatever the set-point blocks left it with, also when a
// later block's refusal ended the start.
ORVEL_INIT_ROUTINE void end(python_block* b) {
  if (b->ptrPar == nullptr) return;  // never started
  b->ptrPar = nullptr;
  send(to_node(b->intPar[0]), sdo(kDownload, kControlword, 0, kCwShutdown));
  canClose();
}

}  // namespace

extern "C" void init_epos_Mot(int flag, python_block* block) {
  if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}
