/* CAN access library used by the CAN and CANopen drive blocks. Valid C and C++.
 *
 * One bus per process. The device text chooses the backend:
 *   - a text that begins with "/" is a serial line to an SLCAN adapter
 *     (/dev/ttyACM0, /dev/ttyUSB1, a pseudo-terminal); "@<bit rate>" may
 *     follow, e.g. "/dev/ttyACM0@500000" (default 1000000);
 *   - any other text is a SocketCAN interface name such as "can0".
 *
 * A value is kept per registered key (COB-ID, index, subindex): an SDO
 * upload answer on that COB-ID naming that index and subindex; any frame on
 * the COB-ID that is not an SDO answer is kept under (COB-ID, 0, 0), with
 * its bytes 4-7 as the value. */
#ifndef CANOPEN_H
#define CANOPEN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One 8-byte frame payload. */
typedef union canDATA {
  uint8_t u8[8];
  uint16_t u16[4];
  uint32_t u32[2];
} cdata;

/* Opens the bus on the first call; later calls while it is open only count
 * and return 0. Returns 0 when the bus is ready; otherwise prints the device
 * and the reason on standard error and returns -1. */
int canOpenTH(char *device);

/* Sends one standard frame of `length` bytes (0..8) taken from `payload`
 * before the call returns. Frames are sent in call order. */
void sendMsg(uint16_t cob_id, uint8_t *payload, int length);

/* Starts keeping the value of a key. Returns 0. */
int registerMsg(uint16_t cob_id, uint16_t index, uint8_t subindex);

/* Latest value of a key as a signed 32-bit (getValue) or 16-bit
 * (get2ByteValue) number; 0 before any answer. When a request for the key
 * has been sent and not answered yet, waits for the answer at most a quarter
 * of the sampling period, then returns the latest value. */
int getValue(uint16_t cob_id, uint16_t index, uint8_t subindex);
short get2ByteValue(uint16_t cob_id, uint16_t index, uint8_t subindex);

/* Counts one user off the bus; the last one closes it after the frames
 * sent so far have left. */
void canClose(void);

#ifdef __cplusplus
}
#endif

#endif /* CANOPEN_H */
