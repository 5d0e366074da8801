orvel_add_test(devices_motor_control_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/clarke_park_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/space_vector_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/trigonometry_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pid_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fixed_point_conversion_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/signal_probes_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/motor_control_protocol_test.cpp)
