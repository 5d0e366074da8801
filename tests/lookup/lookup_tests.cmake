orvel_add_test(lookup_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/lookup_test.cpp)
