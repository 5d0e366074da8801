orvel_add_test(logic_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/logic_test.cpp)
