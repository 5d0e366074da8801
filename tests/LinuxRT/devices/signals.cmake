orvel_add_test(devices_signals_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/ramp_function_test.cpp)
