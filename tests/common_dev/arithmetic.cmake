orvel_add_test(common_dev_arithmetic_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/arithmetic_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/matop_test.cpp)
