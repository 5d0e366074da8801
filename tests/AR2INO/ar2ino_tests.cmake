# Host side of the I/O board protocol, without a line.
orvel_add_test(ar2ino_protocol_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/ar2ino_protocol_test.cpp)
target_include_directories(ar2ino_protocol_test PRIVATE ${PROJECT_SOURCE_DIR}/CodeGen/Common/AR2INO
  ${PROJECT_SOURCE_DIR}/firmware/ar2ino/src/core)

# The blocks against the board emulator over a pseudo-terminal.
if(TARGET ar2ino_emulator_lib)
  orvel_add_test(ar2ino_blocks_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/ar2ino_blocks_test.cpp
                 LIBS ar2ino_emulator_lib)
  target_include_directories(ar2ino_blocks_test PRIVATE ${PROJECT_SOURCE_DIR}/CodeGen/Common/AR2INO
    ${PROJECT_SOURCE_DIR}/firmware/ar2ino/src/core)
  orvel_add_test(ar2ino_emulator_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/ar2ino_emulator_test.cpp
                 LIBS ar2ino_emulator_lib)
endif()

# A model program against the emulator program, through a link in the build tree.
if(TARGET ar2ino_emulator)
  orvel_add_model_program(ar2ino_loop_model ${CMAKE_CURRENT_LIST_DIR}/ar2ino_loop_model.c)
  target_compile_definitions(ar2ino_loop_model PRIVATE
    AR2INO_LINK="${CMAKE_CURRENT_BINARY_DIR}/ar2ino_loop_link")
  orvel_add_test(ar2ino_emulator_program_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/ar2ino_emulator_program_test.cpp)
  add_dependencies(ar2ino_emulator_program_test ar2ino_loop_model ar2ino_emulator)
  target_compile_definitions(ar2ino_emulator_program_test PRIVATE
    AR2INO_LINK="${CMAKE_CURRENT_BINARY_DIR}/ar2ino_loop_link"
    AR2INO_LOOP_MODEL_PATH="$<TARGET_FILE:ar2ino_loop_model>"
    AR2INO_EMULATOR_PATH="$<TARGET_FILE:ar2ino_emulator>")
endif()

# The same model on a line that nobody reads, named through the environment:
# Ctrl-C must still end the run in order.
add_executable(ar2ino_stalled_model ${ORVEL_MAIN_SOURCE} ${CMAKE_CURRENT_LIST_DIR}/ar2ino_loop_model.c)
target_compile_definitions(ar2ino_stalled_model PRIVATE ORVEL_MODEL=ar2ino_loop_model
  "AR2INO_LINK=\"$ORVEL_TEST_AR2INO_LINE\"")
target_link_libraries(ar2ino_stalled_model PRIVATE orvel::blocks)
orvel_add_test(ar2ino_stalled_program_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/ar2ino_stalled_program_test.cpp)
add_dependencies(ar2ino_stalled_program_test ar2ino_stalled_model)
target_compile_definitions(ar2ino_stalled_program_test PRIVATE
  AR2INO_STALLED_MODEL_PATH="$<TARGET_FILE:ar2ino_stalled_model>")
