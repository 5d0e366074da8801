orvel_add_test(devices_arithmetic_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/arithmetic_test.cpp)
