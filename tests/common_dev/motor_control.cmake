orvel_add_test(common_motor_control_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/clarke_trans_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/park_trans_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/discretePID_test.cpp)
