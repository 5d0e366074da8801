orvel_add_test(math_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/gain_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sum_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/elementwise_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/minmax_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/math_function_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/polynomial_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/protocol_test.cpp)
