#!/usr/bin/env bash
# Builds the firmware for an Arduino Uno (ATmega328P, 16 MHz) without the
# Arduino IDE, with avr-gcc and the Arduino AVR core as Debian packs them
# (gcc-avr, avr-libc, arduino-core-avr), and checks that it fits the board.
#   firmware/ar2ino/build_uno.sh OUTPUT_DIR
# Leaves OUTPUT_DIR/ar2ino.hex, ready for avrdude. The sketch's own sources
# must compile without a warning.
set -euo pipefail
sketch=$(cd "$(dirname "$0")" && pwd)
out=${1:?"usage: build_uno.sh OUTPUT_DIR"}
avr=${ARDUINO_AVR:-/usr/share/arduino/hardware/arduino/avr}
core="$avr/cores/arduino"
variant="$avr/variants/standard"
[ -d "$core" ] || { echo "build_uno.sh: no Arduino AVR core in $avr" >&2; exit 2; }

mkdir -p "$out/core"
common=(-mmcu=atmega328p -DF_CPU=16000000L -DARDUINO=10807 -DARDUINO_AVR_UNO -DARDUINO_ARCH_AVR
        -Os -ffunction-sections -fdata-sections -I"$core" -I"$variant")
cxx=(-std=gnu++11 -fno-exceptions -fno-threadsafe-statics -fno-rtti)

# The Arduino core, as it comes: its warnings are not ours. Its String class
# takes DECIMAL_DIG from <float.h>, which avr-gcc 5 defines for C only.
for src in "$core"/*.c "$core"/*.cpp "$core"/*.S; do
  obj="$out/core/$(basename "$src").o"
  case "$src" in
    *.c) avr-gcc "${common[@]}" -std=gnu11 -w -c "$src" -o "$obj" ;;
    *.cpp) avr-g++ "${common[@]}" "${cxx[@]}" -DDECIMAL_DIG=__DECIMAL_DIG__ -w -c "$src" -o "$obj" ;;
    *.S) avr-gcc "${common[@]}" -x assembler-with-cpp -c "$src" -o "$obj" ;;
  esac
done
rm -f "$out/core.a"
avr-gcc-ar rcs "$out/core.a" "$out"/core/*.o

# The sketch, as the IDE sees it: Arduino.h first, then the .ino.
{ echo '#include <Arduino.h>'; echo "#line 1 \"$sketch/ar2ino.ino\""; cat "$sketch/ar2ino.ino"; } > "$out/ar2ino.ino.cpp"
own=(-Wall -Wextra -Werror -I"$sketch")
avr-g++ "${common[@]}" "${cxx[@]}" "${own[@]}" -c "$out/ar2ino.ino.cpp" -o "$out/ar2ino.ino.o"
avr-g++ "${common[@]}" "${cxx[@]}" "${own[@]}" -c "$sketch/arduino_board.cpp" -o "$out/arduino_board.o"
avr-g++ "${common[@]}" "${cxx[@]}" "${own[@]}" -c "$sketch/src/core/ar2ino_core.cpp" -o "$out/ar2ino_core.o"

avr-gcc -mmcu=atmega328p -Os -Wl,--gc-sections -o "$out/ar2ino.elf" \
  "$out/ar2ino.ino.o" "$out/arduino_board.o" "$out/ar2ino_core.o" "$out/core.a" -lm
avr-objcopy -O ihex -R .eeprom "$out/ar2ino.elf" "$out/ar2ino.hex"

# Flash holds code and initial data (32256 bytes beside the boot loader);
# RAM holds data and bss and must leave room for the stack (2048 bytes).
read -r text data bss _ < <(avr-size --format=berkeley "$out/ar2ino.elf" | tail -1)
flash=$((text + data)); ram=$((data + bss))
echo "ar2ino for Arduino Uno: flash $flash of 32256 bytes, RAM $ram of 2048 bytes"
if [ "$flash" -gt 32256 ] || [ "$ram" -gt 1536 ]; then
  echo "build_uno.sh: the firmware does not fit the board" >&2
  exit 1
fi
