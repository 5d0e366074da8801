# Probe blocks that publish samples through process-wide globals.
target_sources(orvel_blocks PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Ia_function.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Ib_function.cpp
  ${CMAKE_CURRENT_LIST_DIR}/duty1_function.cpp
  ${CMAKE_CURRENT_LIST_DIR}/duty2_function.cpp
  ${CMAKE_CURRENT_LIST_DIR}/duty3_function.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pot_function.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pulse_function.cpp
  ${CMAKE_CURRENT_LIST_DIR}/speed_function.cpp
  ${CMAKE_CURRENT_LIST_DIR}/theta_elec_function.cpp
)
