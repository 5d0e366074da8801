# Nonlinear: saturation, dead zone, rate limiter, relay with hysteresis,
# quantizer, backlash, Coulomb and viscous friction.
target_sources(orvel_blocks PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/saturation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dead_zone.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rate_limiter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/relay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/quantizer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backlash.cpp
  ${CMAKE_CURRENT_LIST_DIR}/friction.cpp)
