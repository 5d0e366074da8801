# Signal sources: step, sine wave, pulse generator, ramp, model clock, counter.
target_sources(orvel_blocks PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/step.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sine_wave.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pulse_generator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ramp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/model_clock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/counter.cpp)
