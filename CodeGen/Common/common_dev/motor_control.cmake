# Motor-control blocks of the common library: the standard-matrix Clarke and
# Park transforms and the plain PID regulator.
target_sources(orvel_blocks PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/clarke_trans.cpp
  ${CMAKE_CURRENT_LIST_DIR}/park_trans.cpp
  ${CMAKE_CURRENT_LIST_DIR}/discretePID.cpp)
