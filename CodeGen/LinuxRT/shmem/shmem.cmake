# Shared-memory input and output blocks.
target_sources(orvel_blocks PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/shmem_area.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shmemIn.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shmemOut.cpp)
