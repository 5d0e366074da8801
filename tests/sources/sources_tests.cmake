orvel_add_test(sources_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/step_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sine_wave_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pulse_generator_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ramp_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/model_clock_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/counter_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/protocol_test.cpp)
