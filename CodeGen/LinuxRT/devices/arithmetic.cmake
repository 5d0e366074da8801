# Sums, differences and the three-lane product and difference blocks.
target_sources(orvel_blocks PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/soustraction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/addition.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mult_prod_function.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mult_sub_function.cpp)
