orvel_add_test(discrete_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/discrete_tf_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/discrete_ss_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/discrete_integrator_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/discrete_filters_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pid_controller_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/discrete_protocol_test.cpp)
