orvel_add_test(block_check_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/block_check_test.cpp)
