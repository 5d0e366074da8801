orvel_add_test(continuous_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/integral_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/css_test.cpp
)
