orvel_add_test(matrix_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/matop_test.cpp
)
