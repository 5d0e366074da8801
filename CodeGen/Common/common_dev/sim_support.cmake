# Continuous-state blocks (integrator, linear state-space system), stepped
# with GSL's ODE steppers, and the CSV recorder.
target_sources(orvel_blocks PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/integral.cpp
  ${CMAKE_CURRENT_LIST_DIR}/css.cpp
  ${CMAKE_CURRENT_LIST_DIR}/toFile.cpp)
