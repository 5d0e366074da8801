# Math: gain (scalar or matrix), sum with signs, product with operators,
# absolute value, sign, min/max, math and trigonometric functions, polynomial.
target_sources(orvel_blocks PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/gain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sum.cpp
  ${CMAKE_CURRENT_LIST_DIR}/product.cpp
  ${CMAKE_CURRENT_LIST_DIR}/abs_value.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sign.cpp
  ${CMAKE_CURRENT_LIST_DIR}/minmax.cpp
  ${CMAKE_CURRENT_LIST_DIR}/math_function.cpp
  ${CMAKE_CURRENT_LIST_DIR}/trig_function.cpp
  ${CMAKE_CURRENT_LIST_DIR}/polynomial.cpp)
