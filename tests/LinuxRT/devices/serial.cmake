orvel_add_test(devices_serial_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/serial_test.cpp)
target_include_directories(devices_serial_test PRIVATE
  ${PROJECT_SOURCE_DIR}/CodeGen/LinuxRT/devices ${CMAKE_CURRENT_LIST_DIR})
