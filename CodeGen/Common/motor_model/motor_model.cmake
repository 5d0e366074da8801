# Simulated motor: back-EMF shapes, Hall sensors, alignment and encoder start.
target_sources(orvel_blocks PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/fem_function.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hall3ph2sec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pmsm_align.cpp
  ${CMAKE_CURRENT_LIST_DIR}/init_enc.cpp
)
