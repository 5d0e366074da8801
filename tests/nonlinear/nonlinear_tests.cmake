orvel_add_test(nonlinear_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/saturation_dead_zone_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rate_limiter_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/relay_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/quantizer_friction_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backlash_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/protocol_test.cpp)
