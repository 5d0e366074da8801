orvel_add_test(motor_control_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/clarke_park_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clarke_trans_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/discretePID_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fixed_point_conversion_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/motor_control_protocol_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/park_trans_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pid_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/space_vector_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/trigonometry_test.cpp
)
