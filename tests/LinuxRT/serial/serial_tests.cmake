orvel_add_test(serial_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/serial_test.cpp)
target_include_directories(serial_test PRIVATE
  ${PROJECT_SOURCE_DIR}/CodeGen/LinuxRT/serial ${CMAKE_CURRENT_LIST_DIR})
