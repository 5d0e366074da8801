# Maxon EPOS drive blocks (CANopen SDO and Maxon's own command frames).
target_sources(orvel_blocks PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/init_epos_Mot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/epos_canopen_motI.cpp
  ${CMAKE_CURRENT_LIST_DIR}/epos_canopen_motX.cpp
  ${CMAKE_CURRENT_LIST_DIR}/epos_canopen_enc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/epos_canopen_aread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/maxon_mot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/maxon_enc.cpp)
