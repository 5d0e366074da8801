// Start-up of Faulhaber 5XXX and 3XXX drives: enable, optional controller
// parameters, optional homing, then operation. All work is done at init,
// each frame followed by a pause for the drive to act.
#include "FH_start_up.hpp"

#include "can_block.hpp"

namespace orvel::faulhaber {

namespace {

using namespace orvel::canblk;
using namespace orvel::canopen;

constexpr uint8_t kWrite1 = kSdoDownload1;
constexpr uint8_t kWrite2 = kSdoDownload2;

// Controlword: shutdown, switch on, enable operation.
constexpr std::array<Frame, 3> data1 = {sdo(kWrite2, kControlword, 0, kCwShutdown),
                                        sdo(kWrite2, kControlword, 0, kCwSwitchOn),
                                        sdo(kWrite2, kControlword, 0, kCwEnableOperation)};
// Controlword: enable operation, then start (homing when selected).
constexpr std::array<Frame, 2> data2 = {sdo(kWrite2, kControlword, 0, kCwEnableOperation),
                                        sdo(kWrite2, kControlword, 0, 0x1F)};
// Modes of operation = homing, homing method 37 (5XXX) or 35 (3XXX).
constexpr std::array<Frame, 2> data_H_5XXX = {sdo(kWrite1, kModesOfOperation, 0, kModeHoming),
                                              sdo(kWrite1, kHomingMethod, 0, 37)};
constexpr std::array<Frame, 2> data_H_3XXX = {sdo(kWrite1, kModesOfOperation, 0, kModeHoming),
                                              sdo(kWrite1, kHomingMethod, 0, 35)};

// Position (0x2332), velocity (0x2331) and torque (0x2342) controllers.
constexpr uint16_t kCtrX = kFaulhaberPositionController, kCtrV = kFaulhaberVelocityController,
                   kCtrTQ = kFaulhaberTorqueController;

void send_paused(uint16_t to_drive, const Frame& f) {
  send(to_drive, f);
  pause_after_frame();
}

// The two parameters of one controller, sent only when the first is positive.
// Each travels as the low byte of its truncated value.
void controller(uint16_t to_drive, uint16_t index, double p1, double p2) {
  if (!(p1 > 0)) return;
  Frame f1 = sdo(kWrite2, index, 1), f2 = sdo(kWrite2, index, 2);
  f1[4] = static_cast<uint8_t>(to_int(p1));
  f2[4] = static_cast<uint8_t>(to_int(p2));
  send_paused(to_drive, f1);
  send_paused(to_drive, f2);
}

}  // namespace

bool check_start_up(python_block* b, bool series5) {
  return check_layout(b, series5 ? "FH_5XXX_INIT" : "FH_3XXX_INIT", {series5 ? 6 : 4, 2, 0, 0});
}

void start_up(python_block* b, bool series5) {
  if (!check_start_up(b, series5) || !open_bus(b)) return;
  const int n = b->intPar[0];
  const uint16_t to_drive = to_node(n);
  const double* p = b->realPar;

  send_nmt(kNmtStartRemoteNode, n);
  pause_after_frame();
  for (const Frame& f : data1) send_paused(to_drive, f);
  controller(to_drive, kCtrX, p[0], p[1]);
  controller(to_drive, kCtrV, p[2], p[3]);
  if (series5) controller(to_drive, kCtrTQ, p[4], p[5]);
  if (b->intPar[1] != 0)
    for (const Frame& f : series5 ? data_H_5XXX : data_H_3XXX) send_paused(to_drive, f);
  for (const Frame& f : data2) send_paused(to_drive, f);
}

}  // namespace orvel::faulhaber
