# The board firmware's protocol core, built for Linux.
orvel_add_test(firmware_ar2ino_core_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ar2ino_core_test.cpp
  ${PROJECT_SOURCE_DIR}/firmware/ar2ino/src/core/ar2ino_core.cpp)
target_include_directories(firmware_ar2ino_core_test PRIVATE ${PROJECT_SOURCE_DIR}/firmware/ar2ino/src/core)

# The sketch itself, compiled for an Arduino Uno where the AVR compiler and
# the Arduino AVR core are installed (once, in the build without sanitizers).
set(ORVEL_ARDUINO_AVR /usr/share/arduino/hardware/arduino/avr CACHE PATH
    "Arduino AVR core (hardware/arduino/avr) used to compile the firmware")
find_program(ORVEL_AVR_GXX avr-g++)
if(ORVEL_AVR_GXX AND EXISTS ${ORVEL_ARDUINO_AVR}/cores/arduino/Arduino.h)
  if(NOT ORVEL_SANITIZE)
    add_test(NAME firmware_ar2ino_uno_build
             COMMAND ${PROJECT_SOURCE_DIR}/firmware/ar2ino/build_uno.sh ${CMAKE_CURRENT_BINARY_DIR}/ar2ino_uno)
    set_tests_properties(firmware_ar2ino_uno_build PROPERTIES ENVIRONMENT "ARDUINO_AVR=${ORVEL_ARDUINO_AVR}")
  endif()
else()
  message(STATUS "avr-g++ or the Arduino AVR core not found: the firmware is not compiled for the board")
endif()
