// The CANopen identifiers, command bytes and object indexes the CAN blocks
// use, in one place (CiA 301 for the protocol, CiA 402 for drive objects,
// the makers' manuals for their own objects).
#pragma once

#include <cstdint>

namespace orvel::canopen {

// COB-ID bases: a node's SDO server takes requests on 0x600 + node and
// answers on 0x580 + node; network management frames go to COB-ID 0.
inline constexpr uint16_t kSdoRequestBase = 0x600;
inline constexpr uint16_t kSdoAnswerBase = 0x580;
inline constexpr uint16_t kNmtCobId = 0;
// A Baumer encoder answers on its request COB-ID plus this.
inline constexpr uint16_t kBaumerAnswerOffset = 0x400;

// NMT commands (byte 0 of a frame to COB-ID 0; byte 1 is the node).
inline constexpr uint8_t kNmtStartRemoteNode = 0x01;
inline constexpr uint8_t kNmtEnterPreOperational = 0x80;

// SDO command bytes (byte 0).
inline constexpr uint8_t kSdoUpload = 0x40;     // upload request
inline constexpr uint8_t kSdoDownload = 0x22;   // expedited download, size not given
inline constexpr uint8_t kSdoDownload1 = 0x2F;  // expedited download of 1 byte
inline constexpr uint8_t kSdoDownload2 = 0x2B;  // of 2 bytes
inline constexpr uint8_t kSdoDownload4 = 0x23;  // of 4 bytes

// Controlword values (object 0x6040).
inline constexpr uint8_t kCwShutdown = 0x06;
inline constexpr uint8_t kCwSwitchOn = 0x07;
inline constexpr uint8_t kCwEnableOperation = 0x0F;
inline constexpr uint8_t kCwFaultReset = 0x80;

// Objects of the communication profile.
inline constexpr uint16_t kErrorField = 0x1003;
inline constexpr uint16_t kRxPdoMapping1 = 0x1600;  // ... 0x1603
inline constexpr uint16_t kTxPdoMapping1 = 0x1A00;  // ... 0x1A03

// Objects of the drive profile.
inline constexpr uint16_t kControlword = 0x6040;
inline constexpr uint16_t kModesOfOperation = 0x6060;
inline constexpr uint16_t kPositionActual = 0x6064;
inline constexpr uint16_t kVelocityActual = 0x606C;
inline constexpr uint16_t kTargetTorque = 0x6071;
inline constexpr uint16_t kTorqueActual = 0x6077;
inline constexpr uint16_t kTargetPosition = 0x607A;
inline constexpr uint16_t kHomingMethod = 0x6098;
inline constexpr uint16_t kMotorData = 0x60F6;  // EPOS: current regulator gains 1 and 2

// Modes of operation (object 0x6060).
inline constexpr uint8_t kModeProfilePosition = 0x01;
inline constexpr uint8_t kModeHoming = 0x06;
inline constexpr uint8_t kModeCyclicTorque = 0x0A;

// Objects of the makers.
inline constexpr uint16_t kBaumerPosition = 0x6004;
inline constexpr uint16_t kEposAnalogInput = 0x207C;
inline constexpr uint16_t kEposCurrentSetpoint = 0x2030;
inline constexpr uint16_t kEposPositionSetpoint = 0x2062;
inline constexpr uint16_t kFaulhaber3AnalogInput = 0x2313;
inline constexpr uint16_t kFaulhaber5AnalogInput = 0x2314;
inline constexpr uint16_t kFaulhaberVelocityController = 0x2331;
inline constexpr uint16_t kFaulhaberPositionController = 0x2332;
inline constexpr uint16_t kFaulhaberTorqueController = 0x2342;

}  // namespace orvel::canopen
