# The main program, run as a real model program over a small counting model.
orvel_add_model_program(counting_model
  ${CMAKE_CURRENT_LIST_DIR}/counting_model.c
  ${CMAKE_CURRENT_LIST_DIR}/counting_block.cpp)
target_include_directories(counting_model PRIVATE ${PROJECT_SOURCE_DIR}/CodeGen/Common/private)

orvel_add_test(linux_main_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/linux_main_test.cpp)
add_dependencies(linux_main_test counting_model)
target_compile_definitions(linux_main_test PRIVATE
  COUNTING_MODEL_PATH="$<TARGET_FILE:counting_model>")

# The stop path, the stop signals and the option checks, over a model that
# records into a file and stops or overruns on request.
orvel_add_model_program(probe_model
  ${CMAKE_CURRENT_LIST_DIR}/probe_model.c
  ${CMAKE_CURRENT_LIST_DIR}/probe_block.cpp)
target_include_directories(probe_model PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)

orvel_add_test(stop_path_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/stop_path_test.cpp)
add_dependencies(stop_path_test probe_model)
target_compile_definitions(stop_path_test PRIVATE
  PROBE_MODEL_PATH="$<TARGET_FILE:probe_model>")
