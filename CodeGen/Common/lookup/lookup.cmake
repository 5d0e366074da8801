# Lookup tables: 1-D and 2-D, linear interpolation, clip or extrapolate.
target_sources(orvel_blocks PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/lookup_1d.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lookup_2d.cpp)
