# Raw value streams over serial lines: serialIn, serialInFloat, serialOutFloat.
target_sources(orvel_blocks PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/serial_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serialIn.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serialInFloat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serialOutFloat.cpp)
