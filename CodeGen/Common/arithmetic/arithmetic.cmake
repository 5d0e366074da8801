# Constants, quotient, products, sums and differences.
target_sources(orvel_blocks PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/constant.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Div.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prod.cpp
  ${CMAKE_CURRENT_LIST_DIR}/soustraction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/addition.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mult_prod_function.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mult_sub_function.cpp
)
