orvel_add_test(math_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/gain_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sum_product_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/abs_value_sign_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/minmax_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/math_trig_function_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/polynomial_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/protocol_test.cpp)
