# Constants, quotient, product; matrix helpers and the gain block.
target_sources(orvel_blocks PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/constant.cpp
  ${CMAKE_CURRENT_LIST_DIR}/div.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prod.cpp
  ${CMAKE_CURRENT_LIST_DIR}/matop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mxmult.cpp)
