orvel_add_test(my_family_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/my_block_test.cpp)
