# Hall sector decoding, electrical-angle alignment, encoder zeroing.
target_sources(orvel_blocks PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/hall3ph2sec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pmsm_align.cpp
  ${CMAKE_CURRENT_LIST_DIR}/init_enc.cpp)
