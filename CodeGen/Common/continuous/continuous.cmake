# Continuous-state blocks, advanced by the model's sub-step loop.
target_sources(orvel_blocks PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/integral.cpp
  ${CMAKE_CURRENT_LIST_DIR}/css.cpp
)
