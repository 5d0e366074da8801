orvel_add_test(devices_motor_model_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/fem_function_test.cpp)
