orvel_add_test(common_dev_sim_support_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/integral_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/css_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/toFile_test.cpp)
