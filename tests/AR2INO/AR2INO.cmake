# Host side of the I/O board protocol, without a line.
orvel_add_test(ar2ino_protocol_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/ar2ino_protocol_test.cpp)
target_include_directories(ar2ino_protocol_test PRIVATE ${PROJECT_SOURCE_DIR}/CodeGen/Common/AR2INO)

# The blocks against the board emulator over a pseudo-terminal.
if(TARGET ar2ino_emulator_lib)
  orvel_add_test(ar2ino_blocks_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/ar2ino_blocks_test.cpp
                 LIBS ar2ino_emulator_lib)
  target_include_directories(ar2ino_blocks_test PRIVATE ${PROJECT_SOURCE_DIR}/CodeGen/Common/AR2INO)
endif()
