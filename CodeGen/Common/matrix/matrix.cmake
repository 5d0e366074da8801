# Dense matrix helpers and the gain-matrix block.
target_sources(orvel_blocks PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/matop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mxmult.cpp
)
