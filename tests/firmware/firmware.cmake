# The board firmware's protocol core, built for Linux.
orvel_add_test(firmware_ar2ino_core_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ar2ino_core_test.cpp
  ${PROJECT_SOURCE_DIR}/firmware/ar2ino/src/core/ar2ino_core.cpp)
target_include_directories(firmware_ar2ino_core_test PRIVATE ${PROJECT_SOURCE_DIR}/firmware/ar2ino/src/core)
