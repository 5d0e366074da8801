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

# A start that fails in the first, a middle or the last block of a generated
# model with a drive on the simulated CAN bus.
if(TARGET orvel-gen AND TARGET canopen_sim)
  orvel_add_model_program(start_failure ${CMAKE_CURRENT_LIST_DIR}/diagrams/start_failure.yaml)
  orvel_add_test(start_failure_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/start_failure_test.cpp)
  add_dependencies(start_failure_test start_failure canopen_sim)
  target_compile_definitions(start_failure_test PRIVATE
    START_FAILURE_PATH="$<TARGET_FILE:start_failure>" CANOPEN_SIM_PATH="$<TARGET_FILE:canopen_sim>")
endif()

# Every device family's failed start, through the main program.
orvel_add_model_program(device_failure_model ${CMAKE_CURRENT_LIST_DIR}/device_failure_model.c)
target_include_directories(device_failure_model PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
orvel_add_test(device_failure_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/device_failure_test.cpp)
add_dependencies(device_failure_test device_failure_model)
target_compile_definitions(device_failure_test PRIVATE
  DEVICE_FAILURE_PATH="$<TARGET_FILE:device_failure_model>")
