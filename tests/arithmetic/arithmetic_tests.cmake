orvel_add_test(arithmetic_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/arithmetic_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sums_and_lanes_test.cpp
)
