# Blocks of the Arduino-based I/O board and their shared serial link.
target_sources(orvel_blocks PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ar2ino_protocol.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ar2ino_link.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ar2inoSetup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ar2inoPWM.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ar2inoAO.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ar2inoDO.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ar2inoAI.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ar2inoDI.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ar2inoENC.cpp)
# The wire protocol, defined once beside the firmware core that serves it.
target_include_directories(orvel_blocks PRIVATE ${PROJECT_SOURCE_DIR}/firmware/ar2ino/src/core)
