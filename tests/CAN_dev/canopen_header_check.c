/* canopen.h is a C header: this file must compile as C. */
#include "canopen.h"

int orvel_canopen_header_compiles_as_c(void) {
  cdata d;
  d.u32[0] = 0x04030201u;
  d.u32[1] = 0;
  int (*read32)(uint16_t, uint16_t, uint8_t) = getValue;
  short (*read16)(uint16_t, uint16_t, uint8_t) = get2ByteValue;
  void (*send)(uint16_t, uint8_t *, int) = sendMsg;
  return d.u8[0] + (read32 != 0) + (read16 != 0) + (send != 0) + (int)sizeof(cdata);
}
